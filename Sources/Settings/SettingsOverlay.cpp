#include "Sources/Settings/SettingsOverlay.h"

#include "APPKit/Board/DemoBoard.h"
#include "Platform/Capabilities.h"
#include "Platform/KeyEvents.h"
#include "Platform/WebAuthSession.h"
#include "Sources/App/AppConfig.h"
#include "Sources/App/AppModel.h"
#include "Sources/App/CompetingDictationApps.h"
#include "Sources/App/DemoSourceContext.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Keycap.h"
#include "Sources/DesignSystem/Theme.h"
#include "Sources/Services/Analytics.h"
#include "Sources/Settings/EmailSignInForm.h"
#include "Sources/Settings/SettingsWording.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace SettingsSections;

namespace {

constexpr QSize cardSize(920, 620);

QLabel *text(const QString &value, qreal size, QFont::Weight weight, const QColor &colour, QWidget *parent,
             bool wrap = true)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(T::system(size, weight));
    label->setWordWrap(wrap);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A rounded panel on the well colour, optionally outlined.
class WellPanel : public QFrame {
public:
    WellPanel(qreal fillOpacity, bool outlined, QWidget *parent)
        : QFrame(parent), m_fillOpacity(fillOpacity), m_outlined(outlined)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(m_outlined ? QPen(T::hairline().resolve(this, 0.7), 1) : Qt::NoPen);
        p.setBrush(T::well().resolve(this, m_fillOpacity));
        p.drawRoundedRect(r, 9, 9);
    }

private:
    qreal m_fillOpacity;
    bool m_outlined;
};

QWidget *titleBlock(const QString &title, const QString &help, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(text(title, 13, QFont::DemiBold, T::ink().resolve(parent), block));
    column->addWidget(text(help, 13, QFont::Normal, T::inkSecondary().resolve(parent), block));
    return block;
}

QWidget *switchRow(const SwitchRow &row, std::function<void(bool)> onToggle, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(titleBlock(row.title, row.help, widget), 1);
    auto *toggle = new QCheckBox(widget);
    toggle->setObjectName(row.title);
    toggle->setAccessibleName(row.title);
    toggle->setChecked(row.value);
    toggle->setEnabled(row.enabled);
    QObject::connect(toggle, &QCheckBox::toggled, widget, std::move(onToggle));
    layout->addWidget(toggle, 0, Qt::AlignTop);
    return widget;
}

QPushButton *button(const QString &title, std::function<void()> onPress, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    b->setObjectName(title);
    QObject::connect(b, &QPushButton::clicked, parent, std::move(onPress));
    return b;
}

QWidget *actionRow(const QString &title, const QString &help, QPushButton *action, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(titleBlock(title, help, widget), 1);
    action->setParent(widget);
    layout->addWidget(action, 0, Qt::AlignTop);
    return widget;
}

// A hairline rule with 4 points above and below.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 4, width(), 1), T::hairline().resolve(this));
    }
};

QWidget *divider(QWidget *parent) { return new Divider(parent); }

QProgressBar *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 8);
    return bar;
}

// A symbol of the design system's table, 24 points, tinted.
class SymbolView : public QWidget {
public:
    SymbolView(QString name, int size, QWidget *parent) : QWidget(parent), m_name(std::move(name))
    {
        setFixedSize(size, size);
        setObjectName(QStringLiteral("symbol:") + m_name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Artwork::paintSymbol(p, m_name, QRectF(rect()).adjusted(2, 2, -2, -2), T::inkSecondary().resolve(this));
    }

private:
    QString m_name;
};

QString toneColourName(StatusTone tone, const QWidget *w)
{
    switch (tone) {
    case StatusTone::accent: return T::accent().resolve(w).name();
    case StatusTone::hold: return T::hold().resolve(w).name();
    case StatusTone::secondary: break;
    }
    return T::inkSecondary().resolve(w).name();
}

// Runs a service's task to its end without the view waiting for it; the
// service reports the outcome through its own state.
QCoro::Task<void> awaitTask(QCoro::Task<void> task) { co_await std::move(task); }

} // namespace

SettingsOverlay::SettingsOverlay(AppModel &model, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_model(model), m_hooks(std::move(hooks))
{
    if (!m_hooks.inputWatchable)
        m_hooks.inputWatchable = [] { return qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland"); };
    if (!m_hooks.competingApps)
        m_hooks.competingApps = [] { return CompetingDictationApps::running(); };
    if (!m_hooks.holdKeyLegend)
        m_hooks.holdKeyLegend = [] { return Platform::holdKeyLegend(); };
    if (!m_hooks.confirmForget)
        m_hooks.confirmForget = [](QWidget *parent) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Forget local reply identities?"),
                            QStringLiteral("Crayoned will stop reconnecting prior conversations to sourced evidence "
                                           "until new overlap is established. Messages and cards are not deleted."),
                            QMessageBox::NoButton, parent);
            QPushButton *forget = box.addButton(QStringLiteral("Forget identities"), QMessageBox::DestructiveRole);
            box.addButton(QMessageBox::Cancel);
            box.exec();
            return box.clickedButton() == forget;
        };

    setObjectName(QStringLiteral("settingsOverlay"));
    setAccessibleName(QStringLiteral("Close settings"));
    setFocusPolicy(Qt::StrongFocus);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("settingsCard"));
    m_card->setFixedSize(cardSize);
    m_card->setFocusPolicy(Qt::StrongFocus);
    m_card->setAutoFillBackground(true);
    QPalette cardPalette = m_card->palette();
    cardPalette.setColor(QPalette::Window, T::surface().resolve(this));
    m_card->setPalette(cardPalette);
    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_nav = new QWidget(m_card);
    m_nav->setFixedWidth(210);
    m_nav->setAutoFillBackground(true);
    QPalette navPalette = m_nav->palette();
    navPalette.setColor(QPalette::Window, T::ground().resolve(this));
    m_nav->setPalette(navPalette);
    auto *navColumn = new QVBoxLayout(m_nav);
    navColumn->setContentsMargins(12, 12, 12, 12);
    navColumn->setSpacing(2);
    auto *heading = text(QStringLiteral("SETTINGS"), 11, QFont::DemiBold, T::inkSecondary().resolve(this), m_nav);
    QFont headingFont = heading->font();
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    heading->setFont(headingFont);
    heading->setContentsMargins(10, 6, 10, 10);
    navColumn->addWidget(heading);
    m_navItems = new QVBoxLayout;
    m_navItems->setSpacing(2);
    navColumn->addLayout(m_navItems);
    navColumn->addStretch(1);
    navColumn->addWidget(divider(m_nav));
    auto *version = text(versionLine(AppConfig::applicationVersion()), 11, QFont::Medium,
                         T::inkSecondary().resolve(this), m_nav, false);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setContentsMargins(10, 0, 10, 4);
    navColumn->addWidget(version);
    row->addWidget(m_nav);

    auto *rule = new QWidget(m_card);
    rule->setFixedWidth(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, T::hairline().resolve(this));
    rule->setPalette(rulePalette);
    row->addWidget(rule);

    auto *contentColumn = new QVBoxLayout;
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_title->setFont(T::display(22, QFont::DemiBold));
    auto *titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(28, 24, 28, 14);
    titleBox->addWidget(m_title);
    contentColumn->addLayout(titleBox);
    m_scroll = new QScrollArea(m_card);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentColumn->addWidget(m_scroll, 1);
    row->addLayout(contentColumn, 1);

    AppSettings &settings = m_model.settings;
    for (auto signal : {&AppSettings::contextualRepliesEnabledChanged, &AppSettings::replyMessagesEnabledChanged,
                        &AppSettings::replyGmailEnabledChanged, &AppSettings::gmailHistoryEnabledChanged,
                        &AppSettings::replyLinkedInEnabledChanged, &AppSettings::cloudRepliesEnabledChanged,
                        &AppSettings::detectCommitmentsChanged, &AppSettings::captureSourceContextChanged,
                        &AppSettings::productAnalyticsEnabledChanged, &AppSettings::demoModeChanged,
                        &AppSettings::importMessagesChanged})
        connect(&settings, signal, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model, &AppModel::navigationChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model, &AppModel::tapHealthChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model, &AppModel::boardChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.account, &AccountService::stateChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.notesSync, &NotesSync::issueChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.gmailHistory, &Reply::GmailHistoryService::stateChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.gmailHistory, &Reply::GmailHistoryService::lastErrorChanged, this,
            &SettingsOverlay::scheduleRebuild);
    connect(&m_model.googleCalendar, &GoogleCalendarService::stateChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.googleCalendar, &GoogleCalendarService::lastErrorChanged, this,
            &SettingsOverlay::scheduleRebuild);
    connect(&m_model.permissions, &PermissionsModel::changed, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.calendar, &CalendarService::accessChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.replies, &Reply::ReplyCoordinator::readinessChanged, this, &SettingsOverlay::scheduleRebuild);
    connect(&m_model.updates, &AppUpdateController::canCheckForUpdatesChanged, this,
            &SettingsOverlay::scheduleRebuild);
    connect(&m_model.onboarding, &OnboardingModel::stepChanged, this, &SettingsOverlay::scheduleRebuild);
    rebuild();
}

Section SettingsOverlay::currentSection() const { return current(m_model.navigation().settingsSection); }

void SettingsOverlay::closeSettings()
{
    Navigation next = m_model.navigation();
    next.settingsSection.reset();
    m_model.setNavigation(next);
}

void SettingsOverlay::select(Section section)
{
    Navigation next = m_model.navigation();
    next.settingsSection = section;
    m_model.setNavigation(next);
}

void SettingsOverlay::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void SettingsOverlay::rebuildNavigation()
{
    while (QLayoutItem *item = m_navItems->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const Section open = currentSection();
    for (Section section : Navigation::allSettingsSections()) {
        const bool selected = section == open;
        auto *item = new QToolButton(m_nav);
        item->setObjectName(QStringLiteral("nav:") + title(section));
        item->setText(title(section));
        item->setCheckable(true);
        item->setChecked(selected);
        item->setAutoRaise(!selected);
        item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setFont(T::system(13, selected ? QFont::DemiBold : QFont::Normal));
        if (const auto path = Artwork::symbolPath(symbolName(section)))
            item->setIcon(QIcon(*path));
        connect(item, &QToolButton::clicked, this, [this, section] { select(section); });
        m_navItems->addWidget(item);
    }
}

void SettingsOverlay::rebuild()
{
    rebuildNavigation();
    const Section section = currentSection();
    m_title->setText(title(section));
    QWidget *built = nullptr;
    switch (section) {
    case Section::general: built = buildGeneral(); break;
    case Section::permissions: built = buildPermissions(); break;
    case Section::board: built = buildBoard(); break;
    case Section::privacy: built = buildPrivacy(); break;
    case Section::account: built = buildAccount(); break;
    }
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("section:") + title(section));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(28, 0, 28, 28);
    column->addWidget(built);
    column->addStretch(1);
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(page);
    m_content = built;
}

QWidget *SettingsOverlay::buildGeneral()
{
    auto *w = new QWidget;
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    AppSettings &s = m_model.settings;
    GeneralSnapshot snap;
    snap.contextualReplies = s.contextualRepliesEnabled();
    snap.cloudReplies = s.cloudRepliesEnabled();
    snap.gmail = s.replyGmailEnabled();
    snap.linkedIn = s.replyLinkedInEnabled();
    snap.messages = s.replyMessagesEnabled();
    snap.detectCommitments = s.detectCommitments();
    snap.captureSourceContext = s.captureSourceContext();
    snap.nativeMessagesReplies = Platform::Capabilities::shared().has(Platform::Capability::nativeMessagesReplies);
    snap.onDeviceModel = Platform::Capabilities::shared().has(Platform::Capability::onDeviceModel);
    snap.inputWatchable = m_hooks.inputWatchable();
    snap.unavailableReason = m_model.replies.readiness().unavailableReason;
    snap.competingApps = m_hooks.competingApps();
    snap.canCheckForUpdates = m_model.updates.canCheckForUpdates();
    snap.legend = m_hooks.holdKeyLegend();
    const General g = general(snap);

    column->addWidget(switchRow(g.replies, [&s](bool on) { s.setContextualRepliesEnabled(on); }, w));
    column->addWidget(switchRow(g.cloud, [this](bool on) {
        m_model.settings.setCloudRepliesEnabled(on);
        Analytics::capture(QStringLiteral("reply_mode_selected"), replyModeProperties(on));
        m_model.replies.start();
    }, w));
    column->addWidget(switchRow(g.gmail, [&s](bool on) { s.setReplyGmailEnabled(on); }, w));
    if (QWidget *gmailHistory = buildGmailRow())
        column->addWidget(gmailHistory);
    column->addWidget(switchRow(g.linkedIn, [&s](bool on) { s.setReplyLinkedInEnabled(on); }, w));
    column->addWidget(switchRow(g.messages, [&s](bool on) { s.setReplyMessagesEnabled(on); }, w));
    if (g.readinessWarning) {
        auto *warning = text(*g.readinessWarning, 11.5, QFont::DemiBold, T::inkSecondary().resolve(this), w);
        warning->setObjectName(QStringLiteral("readinessWarning"));
        column->addWidget(warning);
    }
    column->addWidget(divider(w));
    auto *hotkey = new QWidget(w);
    auto *hotkeyRow = new QHBoxLayout(hotkey);
    hotkeyRow->setContentsMargins(0, 0, 0, 0);
    hotkeyRow->setSpacing(12);
    hotkeyRow->addWidget(new KeycapView(g.keycap, 18, hotkey));
    auto *hotkeyText = new QVBoxLayout;
    hotkeyText->setSpacing(5);
    hotkeyText->addWidget(text(QStringLiteral("Hotkey"), 13, QFont::DemiBold, T::ink().resolve(this), hotkey));
    hotkeyText->addWidget(text(g.hotkeyHelp, 13, QFont::Normal, T::inkSecondary().resolve(this), hotkey));
    if (g.competingWarning) {
        auto *warning = text(*g.competingWarning, 11, QFont::Medium, T::hold().resolve(this), hotkey);
        warning->setObjectName(QStringLiteral("competingWarning"));
        hotkeyText->addWidget(warning);
    }
    hotkeyRow->addLayout(hotkeyText, 1);
    column->addWidget(hotkey);
    column->addWidget(divider(w));
    column->addWidget(switchRow(g.detectCommitments, [&s](bool on) { s.setDetectCommitments(on); }, w));
    column->addWidget(switchRow(g.captureSourceContext, [&s](bool on) { s.setCaptureSourceContext(on); }, w));
    column->addWidget(divider(w));
    column->addWidget(actionRow(QStringLiteral("First run"), g.firstRunHelp, button(QStringLiteral("Replay"), [this] {
        closeSettings();
        m_model.onboarding.restart();
    }, w), w));
    column->addWidget(divider(w));
    auto *check = button(QStringLiteral("Check now"), [this] { m_model.updates.checkForUpdates(QStringLiteral("settings")); }, w);
    check->setEnabled(g.checkNowEnabled);
    column->addWidget(actionRow(QStringLiteral("Updates"), g.updatesHelp, check, w));
    return w;
}

QWidget *SettingsOverlay::buildGmailRow()
{
    Reply::GmailHistoryService &gmail = m_model.gmailHistory;
    const GmailRow row = gmailRow(gmail.state(), gmail.lastError(), m_model.settings.gmailHistoryEnabled());
    if (row.form == GmailRow::Form::none)
        return nullptr;
    if (row.form == GmailRow::Form::toggle) {
        const SwitchRow toggle{QStringLiteral("Use exact-thread Gmail history"), row.text, row.enabled, true};
        return switchRow(toggle, [this](bool on) {
            m_model.settings.setGmailHistoryEnabled(on);
            if (!on)
                m_model.gmailHistory.clearCache();
        }, nullptr);
    }
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("gmailHistoryRow"));
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (row.form == GmailRow::Form::connecting)
        layout->addWidget(spinner(w));
    else
        layout->addWidget(new SymbolView(QStringLiteral("envelope.fill"), 24, w), 0, Qt::AlignTop);
    if (row.form == GmailRow::Form::offer) {
        auto *block = titleBlock(QStringLiteral("Add exact-thread Gmail history"), row.text, w);
        if (row.errorLine)
            block->layout()->addWidget(text(*row.errorLine, 11.5, QFont::DemiBold, T::hold().resolve(this), block));
        layout->addWidget(block, 1);
    } else {
        layout->addWidget(text(row.text, 13, QFont::Normal, T::inkSecondary().resolve(this), w), 1);
    }
    QPointer<Reply::GmailHistoryService> service = &gmail;
    const GmailRow::Action action = row.action;
    layout->addWidget(button(row.buttonTitle, [service, action] {
        if (!service)
            return;
        switch (action) {
        case GmailRow::Action::retry: awaitTask(service->refreshStatus()); break;
        case GmailRow::Action::connect: awaitTask(service->connect()); break;
        case GmailRow::Action::cancel: service->cancelConnect(); break;
        case GmailRow::Action::none: break;
        }
    }, w), 0, Qt::AlignTop);
    return w;
}

QWidget *SettingsOverlay::buildPermissions()
{
    auto *w = new QWidget;
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    PermissionsSnapshot snap;
    snap.microphone = m_model.permissions.microphone();
    snap.accessibility = m_model.permissions.accessibility();
    snap.fullDisk = m_model.permissions.fullDisk();
    snap.micPromptSpent = m_model.permissions.micPromptSpent();
    snap.calendarGranted = m_model.calendar.access() == CalendarService::Access::granted;
    snap.tapHealth = m_model.tapHealth();
    snap.messagesHistoryImport = Platform::Capabilities::shared().has(Platform::Capability::messagesHistoryImport);
    snap.legend = m_hooks.holdKeyLegend();

    auto card = [&](const QString &symbol, const QString &cardTitle, const QString &detail, QWidget *trailing) {
        auto *panel = new WellPanel(0.55, true, w);
        panel->setObjectName(QStringLiteral("card:") + cardTitle);
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new SymbolView(symbol, 32, panel), 0, Qt::AlignTop);
        auto *block = new QVBoxLayout;
        block->setSpacing(2);
        block->addWidget(text(cardTitle, 13, QFont::Medium, T::ink().resolve(this), panel));
        block->addWidget(text(detail, 11.5, QFont::Normal, T::inkSecondary().resolve(this), panel));
        row->addLayout(block, 1);
        trailing->setParent(panel);
        row->addWidget(trailing, 0, Qt::AlignTop);
        column->addWidget(panel);
    };

    for (const PermissionCard &c : permissionCards(snap)) {
        QWidget *trailing = nullptr;
        if (!c.button) {
            trailing = text(QStringLiteral("\u2713 Allowed"), 11.5, QFont::Medium, T::accent().resolve(this), w, false);
        } else {
            const PermissionAction action = c.action;
            trailing = button(*c.button, [this, action] {
                switch (action) {
                case PermissionAction::requestMicrophone: m_model.permissions.requestMicrophone(); break;
                case PermissionAction::refresh: m_model.permissions.refresh(); break;
                case PermissionAction::relaunch: m_model.permissions.relaunch(); break;
                case PermissionAction::reinstallTap: m_model.reinstallTap(); break;
                case PermissionAction::openAccessibility: m_model.permissions.openAccessibilitySettings(); break;
                case PermissionAction::requestCalendar: m_model.calendar.requestAccess(); break;
                case PermissionAction::none: break;
                }
            }, w);
        }
        card(c.symbol, c.title, c.fix, trailing);
    }

    const GoogleRow google = googleRow(m_model.googleCalendar.state(), m_model.googleCalendar.lastError());
    if (google.shown) {
        auto *trailing = new QWidget(w);
        auto *row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (google.progress)
            row->addWidget(spinner(trailing));
        QPointer<GoogleCalendarService> service = &m_model.googleCalendar;
        const GoogleRow::Action action = google.action;
        row->addWidget(button(google.buttonTitle, [service, action] {
            if (!service)
                return;
            switch (action) {
            case GoogleRow::Action::retry: awaitTask(service->refreshStatus()); break;
            case GoogleRow::Action::connect: awaitTask(service->connect()); break;
            case GoogleRow::Action::disconnect: awaitTask(service->disconnect()); break;
            case GoogleRow::Action::cancel: service->cancelConnect(); break;
            case GoogleRow::Action::none: break;
            }
        }, trailing));
        card(QStringLiteral("calendar"), QStringLiteral("Google Calendar"), google.detail, trailing);
    }
    return w;
}

QWidget *SettingsOverlay::buildPrivacy()
{
    auto *w = new QWidget;
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(text(SettingsWording::privacyHeading(), 13, QFont::DemiBold, T::ink().resolve(this), w));
    auto *flow = text(dataFlowText(m_model.settings.cloudRepliesEnabled()), 13, QFont::Normal,
                      T::inkSecondary().resolve(this), w);
    flow->setObjectName(QStringLiteral("dataFlow"));
    column->addWidget(flow);

    auto panel = [&](QWidget *content) {
        auto *p = new WellPanel(1.0, false, w);
        auto *l = new QHBoxLayout(p);
        l->setContentsMargins(12, 12, 12, 12);
        content->setParent(p);
        l->addWidget(content);
        column->addWidget(p);
    };
    std::optional<QString> host;
    if (const auto url = AppConfig::analyticsHost())
        host = url->host();
    panel(switchRow({QStringLiteral("Share product analytics"), analyticsDescription(host),
                     m_model.settings.productAnalyticsEnabled(), true},
                    [this](bool on) { m_model.settings.setProductAnalyticsEnabled(on); }, w));
    panel(actionRow(QStringLiteral("Local reply identities"),
                    QStringLiteral("Forget the salted turn hashes Crayoned uses to reconnect conversations across "
                                   "launches. This does not delete cards or messages."),
                    button(QStringLiteral("Forget identities"), [this] {
                        m_state.confirmingIdentityReset = true;
                        const bool forget = m_hooks.confirmForget(this);
                        m_state.confirmingIdentityReset = false;
                        if (forget && m_hooks.forgetIdentities)
                            m_hooks.forgetIdentities();
                    }, w),
                    w));
    auto *exportRow = actionRow(QStringLiteral("Export your evidence"),
                                QStringLiteral("Save live notes, cards and source text held on this computer as "
                                               "readable JSON. Deleted items and internal sync state are excluded."),
                                button(QStringLiteral("Export\u2026"), [this] { exportEvidence(); }, w), w);
    if (m_state.evidenceExportStatus) {
        auto *status = text(*m_state.evidenceExportStatus, 11.5, QFont::Medium, T::accent().resolve(this), exportRow);
        status->setObjectName(QStringLiteral("exportStatus"));
        static_cast<QBoxLayout *>(exportRow->layout()->itemAt(0)->widget()->layout())->addWidget(status);
    }
    panel(exportRow);
    return w;
}

void SettingsOverlay::exportEvidence()
{
    [](QPointer<SettingsOverlay> self, AppModel *model) -> QCoro::Task<void> {
        const EvidenceExportOutcome outcome = co_await model->exportEvidence();
        // The card may have closed meanwhile: the export still happened.
        if (!self)
            co_return;
        self->m_state.evidenceExportStatus = exportStatus(self->m_state.evidenceExportStatus, outcome.kind);
        self->scheduleRebuild();
    }(this, &m_model);
}

QWidget *SettingsOverlay::buildBoard()
{
    auto *w = new QWidget;
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    BoardSnapshot snap;
    snap.demoMode = m_model.settings.demoMode();
    snap.importMessages = m_model.settings.importMessages();
    snap.demoSeeded = Board::DemoBoard::hasSeededData(m_model.notes);
    snap.tourShowing = m_model.onboarding.step().has_value();
    snap.messagesHistoryImport = Platform::Capabilities::shared().has(Platform::Capability::messagesHistoryImport);
    const BoardSection b = board(snap);

    auto clearSelection = [this] {
        Navigation next = m_model.navigation();
        next.selectedCardID.reset();
        m_model.setNavigation(next);
    };
    column->addWidget(switchRow(b.demo, [this, clearSelection](bool on) {
        m_model.settings.setDemoMode(on);
        if (on)
            Board::DemoBoard::seed(m_model.demoNotes, Support::Calendar::current(), DemoSourceContext::localSink());
        else
            Board::DemoBoard::clear(m_model.demoNotes, DemoSourceContext::localSink());
        clearSelection();
    }, w));
    auto *demoButton = button(b.demoButton, [this, seeded = snap.demoSeeded, clearSelection] {
        if (seeded) {
            Board::DemoBoard::removeSeeded(m_model.notes);
            clearSelection();
        } else {
            Board::DemoBoard::seedAdditive(m_model.notes, Support::Calendar::current());
        }
        awaitTask(m_model.notesSync.syncNow());
        scheduleRebuild();
    }, w);
    demoButton->setEnabled(b.demoButtonEnabled);
    column->addWidget(actionRow(b.demoDataTitle, b.demoDataHelp, demoButton, w));
    column->addWidget(divider(w));
    if (b.importMessages)
        column->addWidget(switchRow(*b.importMessages, [this](bool on) { m_model.settings.setImportMessages(on); }, w));
    return w;
}

QWidget *SettingsOverlay::buildAccount()
{
    AccountSnapshot snap{m_model.account.state(), m_model.notesSync.issue(), AccountService::appleConfigured(),
                         AccountService::googleConfigured(), Platform::WebAuthSession::shared().isPending()};
    const Account a = account(snap);
    auto *panel = new WellPanel(1.0, false, nullptr);
    panel->setObjectName(a.signedIn ? QStringLiteral("signedInCard") : QStringLiteral("signedOutCard"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    QPointer<AccountService> service = &m_model.account;
    if (a.signedIn) {
        column->setSpacing(10);
        auto *status = new QWidget(panel);
        auto *row = new QHBoxLayout(status);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto *dot = new QLabel(QStringLiteral("\u25CF"), status);
        dot->setObjectName(QStringLiteral("statusDot"));
        dot->setStyleSheet(QStringLiteral("color: %1").arg(toneColourName(a.dot, this)));
        row->addWidget(dot);
        auto *block = titleBlock(QStringLiteral("Signed in"), a.secondLine, status);
        row->addWidget(block, 1);
        row->addWidget(button(QStringLiteral("Sign out"), [service] {
            if (service)
                awaitTask(service->signOut());
        }, status));
        column->addWidget(status);
        if (a.warning) {
            column->addWidget(text(*a.warning, 13, QFont::Normal, T::hold().resolve(this), panel));
            column->addWidget(button(QStringLiteral("Retry key sync"), [this] { m_model.notesSync.retryKeyContinuity(); },
                                     panel),
                              0, Qt::AlignLeft);
        }
        column->addWidget(buildRecovery());
    } else {
        column->setSpacing(9);
        column->addWidget(titleBlock(QStringLiteral("Sign in to sync"), a.signInHelp, panel));
        if (a.pendingLine) {
            auto *row = new QHBoxLayout;
            row->addWidget(text(*a.pendingLine, 13, QFont::Normal, T::inkSecondary().resolve(this), panel), 1);
            row->addWidget(button(QStringLiteral("Cancel"), [service] {
                if (service)
                    service->cancelBrowserSignIn();
            }, panel));
            column->addLayout(row);
        }
        column->addWidget(new EmailSignInForm(m_model.account, panel));
        if (a.apple || a.google) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            if (a.apple)
                row->addWidget(button(QStringLiteral("Continue with Apple"), [service] {
                    if (service)
                        awaitTask(service->signInWithApple());
                }, panel));
            if (a.google)
                row->addWidget(button(QStringLiteral("Continue with Google"), [service] {
                    if (service)
                        awaitTask(service->signInWithGoogle());
                }, panel));
            row->addStretch(1);
            column->addLayout(row);
        }
    }
    return panel;
}

QWidget *SettingsOverlay::buildRecovery()
{
    auto *group = new QWidget;
    group->setObjectName(QStringLiteral("boardRecovery"));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *disclosure = new QToolButton(group);
    disclosure->setObjectName(QStringLiteral("Move this encrypted Board"));
    disclosure->setText(QStringLiteral("Move this encrypted Board"));
    disclosure->setCheckable(true);
    disclosure->setChecked(m_recoveryExpanded);
    disclosure->setArrowType(m_recoveryExpanded ? Qt::DownArrow : Qt::RightArrow);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setAutoRaise(true);
    disclosure->setFont(T::system(13, QFont::Medium));
    column->addWidget(disclosure);
    auto *body = new QWidget(group);
    body->setVisible(m_recoveryExpanded);
    connect(disclosure, &QToolButton::toggled, this, [this, body, disclosure](bool open) {
        m_recoveryExpanded = open;
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        body->setVisible(open);
    });
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 7, 0, 0);
    inner->setSpacing(8);
    inner->addWidget(text(QStringLiteral("Use one recovery code when another signed-in device cannot open this Board. "
                                         "Anyone with the code can read its synced contents, so send it only to "
                                         "yourself."),
                          13, QFont::Normal, T::inkSecondary().resolve(this), body));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *copy = button(QStringLiteral("Copy recovery code"), [this] { copyRecoveryCode(); }, body);
    copy->setEnabled(canCopyRecoveryCode(m_model.notesSync.issue()));
    row->addWidget(copy);
    auto *field = new QLineEdit(body);
    field->setObjectName(QStringLiteral("recoveryField"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("Paste recovery code"));
    field->setAccessibleName(QStringLiteral("Board recovery code"));
    field->setText(m_state.recoveryInput);
    row->addWidget(field, 1);
    auto *verify = button(QStringLiteral("Verify and use"), [this] { importRecoveryCode(); }, body);
    verify->setEnabled(canVerifyRecoveryCode(m_state.recoveryInput, m_state.recoveryBusy));
    connect(field, &QLineEdit::textEdited, this, [this, verify](const QString &typed) {
        m_state.recoveryInput = typed;
        verify->setEnabled(canVerifyRecoveryCode(m_state.recoveryInput, m_state.recoveryBusy));
    });
    row->addWidget(verify);
    inner->addLayout(row);
    if (m_state.recoveryBusy)
        inner->addWidget(spinner(body));
    if (m_state.recoveryStatus) {
        auto *status = text(*m_state.recoveryStatus, 11, QFont::Medium, T::ink().resolve(this), body);
        status->setObjectName(QStringLiteral("recoveryStatus"));
        status->setStyleSheet(
            QStringLiteral("color: %1").arg(toneColourName(recoveryTone(m_state.recoveryStatus), this)));
        inner->addWidget(status);
    }
    column->addWidget(body);
    return group;
}

void SettingsOverlay::copyRecoveryCode()
{
    [](QPointer<SettingsOverlay> self, NotesSync *sync) -> QCoro::Task<void> {
        const NotesSync::RecoveryCopyOutcome outcome = co_await sync->copyRecoveryCode();
        const RecoveryResult result = copyResult(outcome);
        Analytics::capture(QStringLiteral("board_recovery"), {{QStringLiteral("action"), QStringLiteral("copied")},
                                                              {QStringLiteral("outcome"), result.analyticsOutcome}});
        if (!self)
            co_return;
        self->m_state.recoveryStatus = result.status;
        self->scheduleRebuild();
    }(this, &m_model.notesSync);
}

void SettingsOverlay::importRecoveryCode()
{
    m_state.recoveryBusy = true;
    m_state.recoveryStatus.reset();
    scheduleRebuild();
    [](QPointer<SettingsOverlay> self, NotesSync *sync, QString code) -> QCoro::Task<void> {
        const NotesSync::RecoveryImportOutcome outcome = co_await sync->importRecoveryCode(code);
        const RecoveryResult result = importResult(outcome);
        Analytics::capture(QStringLiteral("board_recovery"), {{QStringLiteral("action"), QStringLiteral("imported")},
                                                              {QStringLiteral("outcome"), result.analyticsOutcome}});
        if (!self)
            co_return;
        self->m_state.recoveryBusy = false;
        if (result.clearInput)
            self->m_state.recoveryInput.clear();
        self->m_state.recoveryStatus = result.status;
        self->scheduleRebuild();
    }(this, &m_model.notesSync, m_state.recoveryInput);
}

void SettingsOverlay::placeCard()
{
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

void SettingsOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void SettingsOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::ink().resolve(this, 0.22));
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(m_card->geometry());
    for (int i = 1; i <= 6; ++i) { // a soft shadow under the card
        QColor shadow = T::ink().resolve(this, 0.18 / 6);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(card.translated(0, 12).adjusted(-i * 3, -i * 3, i * 3, i * 3), 16 + i * 3, 16 + i * 3);
    }
    p.setPen(QPen(T::hairline().resolve(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(-0.5, -0.5, 0.5, 0.5), 16, 16);
}

void SettingsOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the card are the card's; only the backdrop closes.
    if (!m_card->geometry().contains(event->position().toPoint()))
        closeSettings();
    event->accept();
}

void SettingsOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        closeSettings();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeCard();
    // Take the keyboard once on screen, so Escape works without a click.
    QTimer::singleShot(0, this, [self = QPointer<SettingsOverlay>(this)] {
        if (self)
            self->m_card->setFocus(Qt::OtherFocusReason);
    });
}
