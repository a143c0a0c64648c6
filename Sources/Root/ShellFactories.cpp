#include "Sources/Root/ShellFactories.h"

#include "Sources/App/AppModel.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/Vedizuvizor/VedizuvizorView.h"
#include "Sources/Week/MiniMonth.h"
#include "Sources/Week/WeekView.h"
#include "Platform/Capabilities.h"
#include "Platform/Workspace.h"

#include <QVBoxLayout>

namespace {

QWidget *makeVedizuvizor(AppModel &model, QWidget *parent)
{
    AppModel *m = &model;
    VedizuvizorView::Model pageModel;
    pageModel.cards = [m] { return m->board().cards(); };
    pageModel.now = [] { return QDateTime::currentDateTimeUtc(); };
    pageModel.openCard = [m](const QUuid &card) {
        if (!m->board().card(card))
            return;
        Navigation next = m->navigation();
        next.pane = Navigation::Pane::board;
        next.selectedCardID = card;
        m->setNavigation(next);
    };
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

} // namespace

ShellFactories &ShellFactories::shared()
{
    static ShellFactories table{
        makeVedizuvizor,
        [](AppModel &, QWidget *parent) { return standIn(QStringLiteral("Cards"), parent); },
        makeWeek,
        [](AppModel &, QWidget *parent) { return standIn(QStringLiteral("Settings"), parent); },
        [](AppModel &, QWidget *parent) { return standIn(QStringLiteral("Welcome"), parent); },
        [](const WeekFocus &focus, std::function<void(const QDateTime &)> onPick, QWidget *parent) -> QWidget * {
            // The rail makes the month again for every new focus: start from
            // today's week and follow the focus, so the grid jumps only when
            // the focused day lies in another month.
            auto *month = new Week::MiniMonth(WeekFocus::today(QDateTime::currentDateTimeUtc()), std::move(onPick),
                                              parent);
            month->setFocus(focus);
            month->setObjectName(QStringLiteral("miniMonth"));
            return month;
        },
        [](AccountService &, QWidget *parent) { return standIn(QStringLiteral("E-mail sign-in"), parent); },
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
