#pragma once
// The evidence export: the user's whole board, each row with the text
// captured around it on this computer, as one readable JSON document (keys
// sorted at every level, indented, "/" unescaped, dates in whole UTC seconds).

#include "APPKit/Board/Note.h"
#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Support/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

struct EvidenceExportDocument {
    struct Record {
        Board::Note note;
        std::optional<Cards::CardSourceText> localSourceText;
        bool operator==(const Record &) const = default;
    };

    int schemaVersion = 1;
    QDateTime exportedAt;
    std::vector<Record> records;

    // The live rows of `store`, newest first, each with its stored source
    // text when one reads back (a missing or damaged file just leaves it out).
    static EvidenceExportDocument make(const Board::NotesStore &store, const QDateTime &now);

    QByteArray encoded() const;
    // "Crayoned evidence <yyyy-MM-dd in UTC>.json".
    static QString proposedFileName(const QDateTime &now);

    bool operator==(const EvidenceExportDocument &) const = default;
};

// How an export ended. Two failures are equal whatever their detail.
struct EvidenceExportOutcome {
    enum class Kind { saved, cancelled, failed };
    Kind kind = Kind::cancelled;
    QUrl url;       // saved
    QString detail; // failed: the step that failed, never a path or user text

    static EvidenceExportOutcome saved(QUrl url) { return {Kind::saved, std::move(url), {}}; }
    static EvidenceExportOutcome cancelled() { return {}; }
    static EvidenceExportOutcome failed(QString detail) { return {Kind::failed, {}, std::move(detail)}; }

    bool operator==(const EvidenceExportOutcome &other) const
    {
        return kind == other.kind && (kind != Kind::saved || url == other.url);
    }
};

namespace EvidenceExport {

// The message of the save dialog.
inline QString panelMessage()
{
    return QStringLiteral("Exports live notes and cards, including source text stored on this computer, as readable JSON.");
}

// Builds the document from `store` (the user's own board, never the demo
// board) and writes it to `path` atomically. A failure is recorded as the
// analytics failure "evidence_export_failed" with the failing step as detail.
EvidenceExportOutcome exportTo(const Board::NotesStore &store, const QString &path, Support::Now now = Support::systemNow());

} // namespace EvidenceExport
