#include "Sources/App/MenuBarModel.h"

#include "Sources/App/AppModel.h"
#include "Sources/App/HoldKeyTexts.h"

using Health = Capture::HotkeyTap::Health;

QString MenuBarModel::openCardsTitle(int count)
{
    return count == 1 ? QStringLiteral("1 open card") : QString::number(count) + QStringLiteral(" open cards");
}

MenuBarModel MenuBarModel::make(AppModel &model, std::function<void()> quit)
{
    MenuBarModel panel;
    const QString legend = Platform::holdKeyLegend();
    AppModel *m = &model;
    switch (model.tapHealth()) {
    case Health::running:
        panel.status = HoldKeyTexts::holdToTalk(legend);
        panel.running = true;
        break;
    case Health::dead:
        panel.status = HoldKeyTexts::stoppedWorking(legend);
        panel.fix = Fix{HoldKeyTexts::restart(), [m] { m->reinstallTap(); }};
        break;
    case Health::secureInput:
        panel.status = HoldKeyTexts::pausedForPassword();
        break;
    case Health::unauthorised: {
        const auto *keys = model.tap.keyEvents();
        if (keys && keys->kind() == Platform::KeyEvents::Kind::wayland) {
            panel.status = HoldKeyTexts::needsShortcut();
            panel.fix = Fix{HoldKeyTexts::setUpShortcut(), [m] { m->reinstallTap(); }};
        } else {
            // Nothing here can make a missing key appear: no fix.
            panel.status = HoldKeyTexts::unavailableOnDisplay(legend);
        }
        break;
    }
    }

    auto openPane = [m](Navigation::Pane pane) {
        return [m, pane] {
            Navigation next = m->navigation();
            next.pane = pane;
            m->setNavigation(next);
            m->bringMainWindowForward();
        };
    };
    panel.paneRows = {
        {QStringLiteral("square.grid.2x2"), QStringLiteral("Vedizuvizor"), openPane(Navigation::Pane::vedizuvizor)},
        {QStringLiteral("rectangle.stack"), openCardsTitle(model.openCardCount()), openPane(Navigation::Pane::board)},
        {QStringLiteral("calendar"), QStringLiteral("This week"), openPane(Navigation::Pane::week)},
    };
    if (model.lastDictation()) {
        panel.paneRows.append({QStringLiteral("doc.on.doc"), QStringLiteral("Copy last dictation"), [m] {
                                   if (m->lastDictation())
                                       m->copyDictation(*m->lastDictation());
                               }});
    }
    panel.applicationRows = {
        {QStringLiteral("gearshape"), QStringLiteral("Settings\u2026"),
         [m] {
             Navigation next = m->navigation();
             next.settingsSection = Navigation::SettingsSection::general;
             m->setNavigation(next);
             m->bringMainWindowForward();
         }},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Check for Updates\u2026"),
         [m] { m->updates.checkForUpdates(QStringLiteral("menu_bar")); }},
        {QStringLiteral("power"), QStringLiteral("Quit Crayoned"), std::move(quit), false},
    };
    return panel;
}
