#pragma once
// The main window's content: on the left a fixed rail (the brand, the three
// pages with the selected one under a sliding pill, the month calendar, a
// warning while the hold key can't work, the way into settings, the account
// row); on the right the selected page on a raised card, built afresh from
// its factory on every switch; above both, the settings overlay and, on top,
// the first-run tour. It keeps no navigation of its own: every control
// writes AppModel::navigation(). One turn after it is shown or moved to
// another window it reports its window. Main thread only.

#include "APPKit/Capture/PermissionPolicy.h"
#include "Platform/Permissions.h"
#include "Sources/App/Navigation.h"
#include "Sources/Capture/HotkeyTap.h"
#include "Sources/Root/ShellFactories.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppModel;
class AccountService;
class Animator;
class NotesSync;
class RailAccount;
class TactileButton;

class RootView : public QWidget {
    Q_OBJECT
public:
    struct Warning {
        QString message;
        QString symbol;
        friend bool operator==(const Warning &, const Warning &) = default;
    };
    // The rail's hotkey warning, or nothing while the hold key works.
    static std::optional<Warning> warning(Capture::HotkeyTap::Health health, Capture::PermissionState accessibility,
                                          Platform::Permissions::InputMonitoring inputMonitoring, const QString &legend);

    struct Environment {
        ShellFactories factories = ShellFactories::shared();
        AccountService *account = nullptr;
        NotesSync *notesSync = nullptr;
        // Asked each time the rail is refreshed, never observed.
        std::function<Platform::Permissions::InputMonitoring()> inputMonitoring;
        std::function<QString()> legend;
        // Whether the first-run tour is showing.
        std::function<bool()> tourShowing;
        // Told the hosting window (a different one each time).
        std::function<void(QWidget *window)> reportWindow;
        std::optional<bool> reduceMotion;
    };

    explicit RootView(AppModel &model, QWidget *parent = nullptr);
    RootView(AppModel &model, Environment environment, QWidget *parent = nullptr);
    // The factory MainWindow takes.
    static QWidget *make(AppModel &model, QWidget *parent);

    QWidget *rail() const { return m_rail; }
    QWidget *page() const { return m_page; }
    QWidget *settingsOverlay() const { return m_settings; }
    QWidget *tourOverlay() const { return m_tour; }
    TactileButton *railItem(Navigation::Pane pane) const;
    TactileButton *warningButton() const { return m_warning; }
    RailAccount *account() const { return m_account; }
    // The rectangle the pill is drawn in now (rail coordinates).
    QRectF pillRect() const;
    // Whether the rail and page are hidden from accessibility.
    bool contentHiddenFromAccessibility() const;

public slots:
    // Follows the navigation, the badge, the hotkey and the overlays.
    void refresh();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *buildRail();
    void showPane(Navigation::Pane pane, bool animated);
    void refreshRail();
    void refreshOverlays();
    void scheduleWindowReport();
    bool reduceMotion() const;

    AppModel &m_model;
    Environment m_env;
    QWidget *m_content = nullptr;
    QWidget *m_rail = nullptr;
    QWidget *m_pageCard = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_pageBorder;
    std::optional<Navigation::Pane> m_pane;
    QList<QPair<Navigation::Pane, TactileButton *>> m_items;
    TactileButton *m_warning = nullptr;
    QWidget *m_warningSlot = nullptr;
    RailAccount *m_account = nullptr;
    QPointer<QWidget> m_miniMonth;
    QPointer<QWidget> m_settings;
    QPointer<QWidget> m_tour;
    QPointer<QWidget> m_reportedWindow;
    Animator *m_pill = nullptr;
    QRectF m_pillFrom;
    QRectF m_pillTo;
    QDateTime m_miniMonthWeek;
};
