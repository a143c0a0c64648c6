#include "Sources/App/AppUpdateController.h"

#include "Sources/Services/Analytics.h"

AppUpdateController::AppUpdateController(std::unique_ptr<Platform::Updater> updater, QObject *parent)
    : QObject(parent), m_updater(std::move(updater))
{
    if (!m_updater)
        return;
    m_updater->setParent(nullptr);
    auto apply = [this](bool canCheck) {
        if (canCheck == m_canCheck)
            return;
        m_canCheck = canCheck;
        emit canCheckForUpdatesChanged(canCheck);
    };
    connect(m_updater.get(), &Platform::Updater::canCheckForUpdatesChanged, this, apply);
    apply(m_updater->canCheckForUpdates());
}

void AppUpdateController::checkForUpdates(const QString &surface)
{
    Analytics::capture(QStringLiteral("update_check_requested"), {{"surface", surface}});
    if (!m_updater)
        return;
    if (const auto text = m_updater->checkForUpdates())
        emit notice(*text);
}
