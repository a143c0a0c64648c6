#include "Platform/Updater.h"

namespace Platform {

namespace {

class PackageManagedUpdater : public Updater {
public:
    bool canCheckForUpdates() const override { return false; }
    std::optional<QString> checkForUpdates() override
    {
        return QStringLiteral("Crayoned is updated by your system's package manager.");
    }
};

} // namespace

std::unique_ptr<Updater> Updater::system()
{
    return std::make_unique<PackageManagedUpdater>();
}

} // namespace Platform
