#include "Platform/Permissions.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>

namespace Platform::Permissions {

bool audioInputPresent()
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

FileAccess readAccess(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        file.close();
        return FileAccess::readable;
    }
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink() ? FileAccess::unreadable : FileAccess::missing;
}

InputMonitoring inputMonitoring()
{
    const QByteArray type = qgetenv("XDG_SESSION_TYPE").toLower();
    if (type == "wayland" || (type.isEmpty() && qEnvironmentVariableIsSet("WAYLAND_DISPLAY")))
        return InputMonitoring::denied;
    if (type == "x11" || qEnvironmentVariableIsSet("DISPLAY"))
        return InputMonitoring::granted;
    return InputMonitoring::unknown;
}

} // namespace Platform::Permissions
