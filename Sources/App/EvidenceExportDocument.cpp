#include "Sources/App/EvidenceExportDocument.h"

#include "APPKit/Support/Files.h"
#include "APPKit/Support/Json.h"
#include "Sources/Services/Analytics.h"
#include "Sources/Services/CardSourceTextStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

EvidenceExportDocument EvidenceExportDocument::make(const Board::NotesStore &store, const QDateTime &now)
{
    EvidenceExportDocument document;
    document.exportedAt = now;
    for (const Board::Note &note : store.notes())
        document.records.push_back({note, CardSourceTextStore::load(note.id())});
    return document;
}

QByteArray EvidenceExportDocument::encoded() const
{
    QJsonArray array;
    for (const Record &record : records) {
        QJsonObject object{{QStringLiteral("note"), record.note.toJson()}};
        if (record.localSourceText)
            object.insert(QStringLiteral("localSourceText"), record.localSourceText->toJson());
        array.append(object);
    }
    const QJsonObject top{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("exportedAt"), Support::Json::formatDate(exportedAt)},
        {QStringLiteral("records"), array},
    };
    // Qt writes object keys in ascending order and leaves "/" unescaped.
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

QString EvidenceExportDocument::proposedFileName(const QDateTime &now)
{
    return QStringLiteral("Crayoned evidence %1.json").arg(now.toUTC().date().toString(Qt::ISODate));
}

namespace EvidenceExport {

EvidenceExportOutcome exportTo(const Board::NotesStore &store, const QString &path, Support::Now now)
{
    const EvidenceExportDocument document = EvidenceExportDocument::make(store, now());
    const QByteArray data = document.encoded();
    if (data.isEmpty()) {
        Analytics::failure(QStringLiteral("evidence_export_failed"), QStringLiteral("encoding"));
        return EvidenceExportOutcome::failed(QStringLiteral("encoding"));
    }
    if (!Support::Files::writeAtomically(path, data)) {
        Analytics::failure(QStringLiteral("evidence_export_failed"), QStringLiteral("writing"));
        return EvidenceExportOutcome::failed(QStringLiteral("writing"));
    }
    return EvidenceExportOutcome::saved(QUrl::fromLocalFile(path));
}

} // namespace EvidenceExport
