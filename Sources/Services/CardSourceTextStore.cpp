#include "Sources/Services/CardSourceTextStore.h"

#include "APPKit/Support/Files.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/JsonDecode.h"
#include "Sources/Services/Analytics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace CardSourceTextStore {

namespace {
const QString saveFailed = QStringLiteral("card_source_save_failed");
const QString removeFailed = QStringLiteral("card_source_remove_failed");
} // namespace

QString directory()
{
    return Support::Files::productFolder() + QStringLiteral("/card-sources");
}

QString filePath(const QUuid &cardID)
{
    return directory() + u'/' + Support::Json::formatUUIDLower(cardID) + QStringLiteral(".json");
}

std::optional<QByteArray> encode(const Cards::CardSourceText &text)
{
    if (!text.capturedAt().isValid())
        return std::nullopt;
    QByteArray bytes = Support::Json::compact(text.toJson());
    // Outside strings compact JSON holds no "/", and no UTF-8 sequence
    // contains its byte, so every one of them sits inside a text.
    bytes.replace('/', "\\/");
    return bytes;
}

void save(const Cards::CardSourceText &text)
{
    if (!QDir().mkpath(directory())) {
        Analytics::failure(saveFailed, QStringLiteral("The folder %1 could not be created.").arg(directory()));
        return;
    }
    const std::optional<QByteArray> bytes = encode(text);
    if (!bytes) {
        Analytics::failure(saveFailed, QStringLiteral("The source text could not be encoded."));
        return;
    }
    QString error;
    if (!Support::Files::writeAtomically(filePath(text.cardID()), *bytes, &error))
        Analytics::failure(saveFailed, error);
}

void remove(const QUuid &cardID)
{
    const QString path = filePath(cardID);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(path);
    if (!file.remove())
        Analytics::failure(removeFailed, file.errorString());
}

std::optional<Cards::CardSourceText> load(const QUuid &cardID)
{
    QFile file(filePath(cardID));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return Support::Json::tryDecode<Cards::CardSourceText>(document.object());
}

} // namespace CardSourceTextStore
