#include "Platform/Keychain.h"

#include "Platform/Linux/SecretServiceKeychain.h"

#include <QMutex>
#include <QMutexLocker>

namespace Platform {

namespace {
QMutex sharedMutex;
std::shared_ptr<Keychain> &installed()
{
    static std::shared_ptr<Keychain> keychain;
    return keychain;
}
} // namespace

Keychain &Keychain::shared()
{
    QMutexLocker lock(&sharedMutex);
    if (installed())
        return *installed();
    static SecretServiceKeychain system;
    return system;
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain)
{
    QMutexLocker lock(&sharedMutex);
    installed() = std::move(keychain);
}

} // namespace Platform
