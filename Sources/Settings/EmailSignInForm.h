#pragma once
// The e-mail one-time-code sign-in: the address stage and the code stage.
// Which stage shows, whether a request runs and the error line all come from
// the account service; the form keeps only the two typed texts.

#include <QPointer>
#include <QWidget>

class AccountService;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;

class EmailSignInForm : public QWidget {
    Q_OBJECT
public:
    explicit EmailSignInForm(AccountService &account, QWidget *parent = nullptr);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *codeField() const { return m_code; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *backButton() const { return m_back; }
    QLabel *errorLabel() const { return m_error; }
    bool showsCodeStage() const;

    void sendCode();
    void signIn();
    void back();

private:
    void refresh();

    AccountService &m_account;
    QWidget *m_addressStage = nullptr;
    QWidget *m_codeStage = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_signIn = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_codeMessage = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_addressProgress = nullptr;
    QProgressBar *m_codeProgress = nullptr;
};
