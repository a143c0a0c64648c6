#pragma once
// The application-update service. On Linux the package manager updates the
// application, so no check can be made here: `canCheckForUpdates` stays
// false and a requested check answers with a notice for the user.

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {

class Updater : public QObject {
    Q_OBJECT
public:
    explicit Updater(QObject *parent = nullptr) : QObject(parent) {}
    ~Updater() override = default;

    virtual bool canCheckForUpdates() const = 0;
    // Starts an interactive check; a text to show the user when the check
    // can't be made here, else nullopt.
    virtual std::optional<QString> checkForUpdates() = 0;

    // The package-managed updater of this system.
    static std::unique_ptr<Updater> system();

signals:
    void canCheckForUpdatesChanged(bool canCheck);
};

} // namespace Platform
