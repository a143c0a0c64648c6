#include "Platform/AnalyticsClient.h"

#include "Platform/Linux/LinuxAnalyticsClient.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace Platform {

QString describe(const AnalyticsProperties &properties)
{
    QStringList parts;
    for (const auto &[key, value] : properties) {
        QString text;
        if (const auto *s = std::get_if<QString>(&value))
            text = QLatin1Char('"') + *s + QLatin1Char('"');
        else if (const auto *i = std::get_if<qint64>(&value))
            text = QString::number(*i);
        else
            text = std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
        parts << key + QStringLiteral(": ") + text;
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

namespace {
QMutex sharedMutex;
std::shared_ptr<AnalyticsClient> &installed()
{
    static std::shared_ptr<AnalyticsClient> client;
    return client;
}
std::shared_ptr<AnalyticsClient> &live()
{
    static std::shared_ptr<AnalyticsClient> client;
    return client;
}
} // namespace

AnalyticsClient &AnalyticsClient::shared()
{
    QMutexLocker lock(&sharedMutex);
    if (installed())
        return *installed();
    // The live client lives for the whole process; it is never destroyed
    // after the application object is gone.
    if (!live())
        live() = std::shared_ptr<AnalyticsClient>(new LinuxAnalyticsClient, [](AnalyticsClient *) {});
    return *live();
}

void AnalyticsClient::setShared(std::shared_ptr<AnalyticsClient> client)
{
    QMutexLocker lock(&sharedMutex);
    installed() = std::move(client);
}

} // namespace Platform
