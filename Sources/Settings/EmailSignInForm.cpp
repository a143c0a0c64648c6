#include "Sources/Settings/EmailSignInForm.h"

#include "Sources/DesignSystem/Theme.h"
#include "Sources/Services/AccountService.h"
#include "Sources/Settings/SettingsSections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QProgressBar *smallSpinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 8);
    return bar;
}

} // namespace

EmailSignInForm::EmailSignInForm(AccountService &account, QWidget *parent) : QWidget(parent), m_account(account)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_addressStage = new QWidget(this);
    auto *addressRow = new QHBoxLayout(m_addressStage);
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->setSpacing(8);
    m_email = new QLineEdit(m_addressStage);
    m_email->setPlaceholderText(QStringLiteral("you@example.com"));
    m_email->setFont(T::system(13, QFont::Normal));
    m_send = new QPushButton(QStringLiteral("Send code"), m_addressStage);
    m_addressProgress = smallSpinner(m_addressStage);
    addressRow->addWidget(m_email, 1);
    addressRow->addWidget(m_send);
    addressRow->addWidget(m_addressProgress);
    column->addWidget(m_addressStage);

    m_codeStage = new QWidget(this);
    auto *codeColumn = new QVBoxLayout(m_codeStage);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(8);
    m_codeMessage = new QLabel(m_codeStage);
    m_codeMessage->setWordWrap(true);
    m_codeMessage->setFont(T::system(13, QFont::Normal));
    codeColumn->addWidget(m_codeMessage);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_code = new QLineEdit(m_codeStage);
    m_code->setPlaceholderText(QStringLiteral("000000"));
    QFont mono = T::system(15, QFont::DemiBold);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    m_code->setFont(mono);
    m_code->setFixedWidth(96 + 20);
    m_signIn = new QPushButton(QStringLiteral("Sign in"), m_codeStage);
    m_back = new QPushButton(QStringLiteral("Back"), m_codeStage);
    m_codeProgress = smallSpinner(m_codeStage);
    codeRow->addWidget(m_code);
    codeRow->addWidget(m_signIn);
    codeRow->addWidget(m_back);
    codeRow->addWidget(m_codeProgress);
    codeRow->addStretch(1);
    codeColumn->addLayout(codeRow);
    column->addWidget(m_codeStage);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setFont(T::system(11.5, QFont::Normal));
    column->addWidget(m_error);

    // Every change of the code keeps only its first six digits.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString kept = SettingsSections::filterCode(typed);
        if (kept != typed) {
            const QSignalBlocker block(m_code);
            m_code->setText(kept);
        }
        refresh();
    });
    connect(m_email, &QLineEdit::textChanged, this, &EmailSignInForm::refresh);
    connect(m_email, &QLineEdit::returnPressed, this, &EmailSignInForm::sendCode);
    connect(m_code, &QLineEdit::returnPressed, this, &EmailSignInForm::signIn);
    connect(m_send, &QPushButton::clicked, this, &EmailSignInForm::sendCode);
    connect(m_signIn, &QPushButton::clicked, this, &EmailSignInForm::signIn);
    connect(m_back, &QPushButton::clicked, this, &EmailSignInForm::back);
    connect(&m_account, &AccountService::emailFlowChanged, this, &EmailSignInForm::refresh);
    connect(&m_account, &AccountService::busyChanged, this, &EmailSignInForm::refresh);
    connect(&m_account, &AccountService::lastErrorChanged, this, &EmailSignInForm::refresh);
    refresh();
}

bool EmailSignInForm::showsCodeStage() const { return !m_codeStage->isHidden(); }

void EmailSignInForm::sendCode()
{
    if (m_account.busy() || m_email->text().isEmpty())
        return;
    // The service reports the outcome through its own state.
    [](QPointer<AccountService> account, QString email) -> QCoro::Task<void> {
        if (account)
            co_await account->requestCode(email);
    }(&m_account, m_email->text());
}

void EmailSignInForm::signIn()
{
    if (m_account.busy() || m_code->text().size() != 6)
        return;
    [](QPointer<AccountService> account, QString code) -> QCoro::Task<void> {
        if (account)
            co_await account->submitCode(code);
    }(&m_account, m_code->text());
}

void EmailSignInForm::back()
{
    m_account.setEmailFlow(EmailFlow::idle());
    m_account.setLastError(std::nullopt);
    m_code->clear();
    refresh();
}

void EmailSignInForm::refresh()
{
    const auto view = SettingsSections::emailForm(m_account.emailFlow(), m_account.busy(), m_account.lastError(),
                                                  m_email->text(), m_code->text());
    const bool codeStage = view.stage == SettingsSections::EmailForm::Stage::code;
    const bool cameOnScreen = codeStage && m_codeStage->isHidden();
    m_addressStage->setHidden(codeStage);
    m_codeStage->setHidden(!codeStage);
    m_send->setEnabled(view.sendEnabled);
    m_signIn->setEnabled(view.signInEnabled);
    m_addressProgress->setVisible(!codeStage && view.progress);
    m_codeProgress->setVisible(codeStage && view.progress);
    m_codeMessage->setText(view.codeMessage);
    QPalette secondary = m_codeMessage->palette();
    secondary.setColor(QPalette::WindowText, T::inkSecondary().resolve(this));
    m_codeMessage->setPalette(secondary);
    m_error->setVisible(view.error.has_value());
    m_error->setText(view.error.value_or(QString()));
    QPalette hold = m_error->palette();
    hold.setColor(QPalette::WindowText, T::hold().resolve(this));
    m_error->setPalette(hold);
    if (cameOnScreen)
        QTimer::singleShot(0, m_code, [code = QPointer<QLineEdit>(m_code)] {
            if (code)
                code->setFocus();
        });
}
