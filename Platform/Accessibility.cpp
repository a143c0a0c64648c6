#include "Platform/Accessibility.h"

#include "Platform/Linux/AtspiAccessibility.h"

#include <QMutex>
#include <QMutexLocker>

namespace Platform {

namespace {
QMutex sharedMutex;
std::shared_ptr<Accessibility> &installed()
{
    static std::shared_ptr<Accessibility> accessibility;
    return accessibility;
}
} // namespace

std::shared_ptr<Accessibility> Accessibility::shared()
{
    QMutexLocker lock(&sharedMutex);
    if (installed())
        return installed();
    // Started on first use and kept for the life of the process.
    static std::shared_ptr<Accessibility> system = std::make_shared<AtspiAccessibility>();
    return system;
}

void Accessibility::setShared(std::shared_ptr<Accessibility> accessibility)
{
    QMutexLocker lock(&sharedMutex);
    installed() = std::move(accessibility);
}

} // namespace Platform
