#pragma once
// The application's one contact with the update service: whether a check can
// be asked for (false here until the service says otherwise) and the
// interactive check, recorded before it is asked.

#include "Platform/Updater.h"

#include <QObject>
#include <memory>

class AppUpdateController : public QObject {
    Q_OBJECT
public:
    explicit AppUpdateController(std::unique_ptr<Platform::Updater> updater = Platform::Updater::system(),
                                 QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheck; }

    // Records "update_check_requested" with the surface ("app_menu",
    // "menu_bar", "settings"), then asks the service. A notice the service
    // gives goes out through `notice`.
    void checkForUpdates(const QString &surface);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void notice(const QString &text);

private:
    std::unique_ptr<Platform::Updater> m_updater;
    bool m_canCheck = false;
};
