#pragma once
// What the tray panel shows, derived from the application model each time
// the panel is shown or a value it reads changes: the hold key's status with
// its one fix, the rows that open the main window's panes, and the
// application rows. The panel widget only draws it.

#include "Sources/Capture/HotkeyTap.h"
#include "Sources/App/Navigation.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AppModel;

struct MenuBarModel {
    struct Fix {
        QString title;
        std::function<void()> action;
    };
    struct Row {
        QString symbol;
        QString title;
        std::function<void()> action; // the panel closes after it, unless said
        bool dismisses = true;
    };

    QString status;
    bool running = false; // the dot takes the accent colour
    std::optional<Fix> fix;
    QList<Row> paneRows;
    QList<Row> applicationRows;

    // "1 open card", else the count and " open cards" (also for 0).
    static QString openCardsTitle(int count);

    // `quit` ends the application (the entry supplies it).
    static MenuBarModel make(AppModel &model, std::function<void()> quit);
};
