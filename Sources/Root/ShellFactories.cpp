#include "Sources/Root/ShellFactories.h"

#include "Sources/App/AppModel.h"
#include "Sources/App/DemoSourceContext.h"
#include "Sources/Board/BoardView.h"
#include "Sources/Cards/CardDetail.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/Onboarding/OnboardingOverlay.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Sources/Settings/EmailSignInForm.h"
#include "Sources/Settings/SettingsOverlay.h"
#include "Sources/Vedizuvizor/VedizuvizorView.h"
#include "Sources/Week/MiniMonth.h"
#include "Sources/Week/WeekView.h"
#include "Platform/Capabilities.h"
#include "Platform/KeyEvents.h"
#include "Platform/Workspace.h"

#include <QCoroTask>
#include <QPointer>
#include <QVBoxLayout>
#include <set>

namespace {

QWidget *makeVedizuvizor(AppModel &model, QWidget *parent)
{
    AppModel *m = &model;
    VedizuvizorView::Model pageModel;
    pageModel.cards = [m] { return m->board().cards(); };
    pageModel.now = [] { return QDateTime::currentDateTimeUtc(); };
    pageModel.openCard = [m](const QUuid &card) { m->open(card, AppModel::CardOpenVia::unprompted); };
    pageModel.reviewInCards = [m](const std::optional<QUuid> &card) {
        Navigation next = m->navigation();
        next.pane = Navigation::Pane::board;
        m->setNavigation(next);
        next.selectedCardID = card;
        m->setNavigation(next);
    };
    auto *view = new VedizuvizorView(std::move(pageModel), parent);
    QObject::connect(m, &AppModel::boardChanged, view, &VedizuvizorView::reload);
    return view;
}

QWidget *makeWeek(AppModel &model, QWidget *parent)
{
    AppModel *m = &model;
    Week::WeekActions actions;
    actions.week = [m] { return m->navigation().week; };
    actions.setWeek = [m](const WeekFocus &focus) {
        Navigation next = m->navigation();
        next.week = focus;
        m->setNavigation(next);
    };
    actions.board = [m]() -> Board::NotesStore & { return m->board(); };
    actions.open = [m](const QUuid &card, const QString &) { m->open(card, AppModel::CardOpenVia::week); };
    actions.setDue = [m](const std::optional<Cards::DueDate> &due, const QUuid &card) { m->setDue(due, card); };
    Week::WeekPage::Environment env(m->calendar, m->googleCalendar, std::move(actions));
    env.openURL = [](const QUrl &url) { return Platform::Workspace::shared().open(url); };
    env.canOpenCalendarDay = [] {
        return Platform::Capabilities::shared().has(Platform::Capability::openCalendarDay);
    };
    auto *view = new Week::WeekView(std::move(env), parent);
    QObject::connect(m, &AppModel::navigationChanged, view, [view] { view->page().focusChanged(); });
    QObject::connect(m, &AppModel::boardChanged, view, &Week::WeekView::refresh);
    return view;
}

QCoro::Task<bool> handOffTask(QPointer<AppModel> model, QUuid card, Cards::CardHandoff::Target target)
{
    if (!model)
        co_return false;
    co_return co_await model->handOff(card, std::move(target));
}

QWidget *makeBoard(AppModel &model, QWidget *parent)
{
    AppModel *m = &model;
    BoardView::Environment env;
    env.board = [m]() -> Board::NotesStore & { return m->board(); };
    CardOperations &ops = env.operations;
    ops.open = [m](const QUuid &card, BoardList::OpenVia via) {
        m->open(card, via == BoardList::OpenVia::search ? AppModel::CardOpenVia::search
                                                        : AppModel::CardOpenVia::unprompted);
    };
    ops.close = [m](const QUuid &card) { m->close(card); };
    ops.reopen = [m](const QUuid &card) { m->reopen(card); };
    ops.rubOut = [m](const QUuid &card) { m->rubOut(card); };
    ops.handOff = [m](QUuid card, Cards::CardHandoff::Target target) {
        return handOffTask(QPointer<AppModel>(m), card, std::move(target));
    };
    ops.markdown = [m](const QUuid &card) { return m->markdown(card); };
    ops.copyDictation = [m](const QString &text) { m->copyDictation(text); };
    ops.setNextAction = [m](const std::optional<QString> &text, const QUuid &card) { m->setNextAction(text, card); };
    ops.setDue = [m](const std::optional<Cards::DueDate> &due, const QUuid &card) { m->setDue(due, card); };
    ops.retryCalendarHold = [m](const QUuid &card) { m->retryCalendarHold(card); };
    ops.holdFailure = [m](const QUuid &card) {
        return CardDetail::holdFailure(m->calendar.lastError(), m->calendar.errorCardID(), card);
    };
    ops.openSource = [m](const QUuid &card) { m->openSource(card); };
    env.selectedCardID = [m] { return m->navigation().selectedCardID; };
    env.setSelectedCardID = [m](const std::optional<QUuid> &card) {
        Navigation next = m->navigation();
        next.selectedCardID = card;
        m->setNavigation(next);
    };
    env.newCardsBadge = [m] { return m->newCardsBadge(); };
    env.resetNewCardsBadge = [m] { m->setNewCardsBadge(0); };
    env.demoMode = [m] { return m->settings.demoMode(); };
    env.showingDemo = [m] { return m->onboarding.showingDemo(); };
    env.stats = [m] {
        const StatsStore::Model &figures = m->stats.model();
        std::set<QString> days;
        for (const auto &day : figures.days)
            days.insert(day.first);
        return BoardPage::Stats{figures.totalWords, figures.totalDictations,
                                StatsStore::streak(days, QDateTime::currentDateTimeUtc(), m->stats.calendar())};
    };
    env.isDemoCard = [m](const QUuid &card) { return m->isDemoCard(card); };
    env.demoText = [](const Cards::Card &card) { return DemoSourceContext::text(card); };
    env.loadSourceText = [](const QUuid &card) { return CardSourceTextStore::load(card); };
    env.holdKeyLegend = Platform::holdKeyLegend();
    auto *view = new BoardView(std::move(env), parent);
    QObject::connect(m, &AppModel::boardChanged, view, &BoardView::reload);
    QObject::connect(m, &AppModel::navigationChanged, view, &BoardView::reload);
    QObject::connect(&m->stats, &StatsStore::modelChanged, view, &BoardView::reload);
    // The selected card's pane shows the calendar's hold failures.
    QObject::connect(&m->calendar, &CalendarService::lastErrorChanged, view, &BoardView::reload);
    QObject::connect(&m->calendar, &CalendarService::errorCardIDChanged, view, &BoardView::reload);
    return view;
}

} // namespace

ShellFactories &ShellFactories::shared()
{
    static ShellFactories table{
        makeVedizuvizor,
        makeBoard,
        makeWeek,
        [](AppModel &model, QWidget *parent) -> QWidget * {
            SettingsOverlay::Hooks hooks;
            QPointer<AppModel> owner(&model);
            hooks.forgetIdentities = [owner] {
                if (owner)
                    if (auto *surfaces = owner->replySurfaces())
                        surfaces->forgetIdentities();
            };
            return new SettingsOverlay(model, std::move(hooks), parent);
        },
        OnboardingOverlay::make,
        [](const WeekFocus &focus, std::function<void(const QDateTime &)> onPick, QWidget *parent) -> QWidget * {
            // Start from today's month and follow the focus, so the grid
            // jumps only when the focused day lies in another month.
            auto *month = new Week::MiniMonth(WeekFocus::today(QDateTime::currentDateTimeUtc()), std::move(onPick),
                                              parent);
            month->setFocus(focus);
            month->setObjectName(QStringLiteral("miniMonth"));
            return month;
        },
        [](QWidget *month, const WeekFocus &focus) {
            if (auto *calendar = qobject_cast<Week::MiniMonth *>(month))
                calendar->setFocus(focus);
        },
        [](AccountService &account, QWidget *parent) -> QWidget * { return new EmailSignInForm(account, parent); },
    };
    return table;
}

QWidget *ShellFactories::standIn(const QString &name, QWidget *parent)
{
    auto *surface = new Surface({T::well(), 0.36, std::nullopt, 1, 10}, parent);
    surface->setObjectName(QStringLiteral("standIn"));
    surface->setAccessibleName(name);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new TokenLabel(name, T::display(21, QFont::DemiBold), T::inkSecondary(), surface), 0,
                      Qt::AlignCenter);
    return surface;
}
