#include "Sources/App/CompetingDictationApps.h"

#include <algorithm>

namespace CompetingDictationApps {

QString ownIdentity()
{
    return Platform::ApplicationIdentity::identityFor(QStringLiteral("crayoned"), QStringLiteral("Crayoned"));
}

QStringList among(const QList<Platform::RunningApplication> &running, const QString &own)
{
    static const QStringList known{QStringLiteral("wispr flow"), QStringLiteral("superwhisper"),
                                   QStringLiteral("voiceink"), QStringLiteral("macwhisper")};
    QStringList names;
    for (const Platform::RunningApplication &app : running) {
        if (app.identity == own || app.name.isEmpty())
            continue;
        if (known.contains(app.name.toLower()))
            names.append(app.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QStringList running()
{
    return among(Platform::Workspace::shared().runningApplications());
}

} // namespace CompetingDictationApps
