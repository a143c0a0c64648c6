#include "InfoOverride.h"

#include <QFile>
#include <QJsonDocument>

namespace TestSupport {

namespace {
constexpr const char *variable = "CRAYONED_INFO";

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}
} // namespace

InfoOverride::InfoOverride(const QByteArray &rawText)
    : m_previous(qgetenv(variable))
    , m_hadPrevious(qEnvironmentVariableIsSet(variable))
{
    writeFile(path(), rawText);
    qputenv(variable, path().toUtf8());
}

InfoOverride::InfoOverride(const QJsonObject &keys)
    : InfoOverride(QJsonDocument(keys).toJson())
{
}

InfoOverride::~InfoOverride()
{
    if (m_hadPrevious)
        qputenv(variable, m_previous);
    else
        qunsetenv(variable);
}

void InfoOverride::set(const QJsonObject &keys)
{
    writeFile(path(), QJsonDocument(keys).toJson());
}

QString InfoOverride::path() const
{
    return m_dir.filePath(QStringLiteral("Info.json"));
}

} // namespace TestSupport
