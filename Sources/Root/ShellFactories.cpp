#include "Sources/Root/ShellFactories.h"

#include "Sources/App/AppModel.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/Vedizuvizor/VedizuvizorView.h"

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

} // namespace

ShellFactories &ShellFactories::shared()
{
    static ShellFactories table{
        makeVedizuvizor,
        [](AppModel &, QWidget *parent) { return standIn(QStringLiteral("Cards"), parent); },
        [](AppModel &, QWidget *parent) { return standIn(QStringLiteral("Week"), parent); },
        [](AppModel &, QWidget *parent) { return standIn(QStringLiteral("Settings"), parent); },
        [](AppModel &, QWidget *parent) { return standIn(QStringLiteral("Welcome"), parent); },
        [](const WeekFocus &, std::function<void(const QDateTime &)>, QWidget *parent) -> QWidget * {
            auto *blank = new QWidget(parent);
            blank->setObjectName(QStringLiteral("miniMonth"));
            blank->setFixedHeight(0);
            return blank;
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
