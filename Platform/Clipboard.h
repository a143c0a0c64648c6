#pragma once
// The session's clipboard as a list of items, each an ordered list of formats
// (MIME types) with their bytes, plus a change counter of our own: it counts
// our writes and every change another program makes. Linux holds one item.
// Main thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace Platform {

struct ClipboardFormat {
    QString type;
    // nullopt: the format is offered but its data could not be read.
    std::optional<QByteArray> data;
    bool operator==(const ClipboardFormat &) const = default;
};

struct ClipboardItem {
    QList<ClipboardFormat> formats;
    bool operator==(const ClipboardItem &) const = default;
};

class Clipboard : public QObject {
    Q_OBJECT
public:
    explicit Clipboard(QObject *parent = nullptr) : QObject(parent) {}
    ~Clipboard() override = default;

    // Grows with every write of ours and every change by another program.
    virtual qint64 changeCount() const = 0;
    // The items on the clipboard with their formats in order; nullopt when
    // the list can't be read.
    virtual std::optional<QList<ClipboardItem>> items() = 0;
    // Replaces the clipboard's contents with these items (every format must
    // carry data); false when the write did not take.
    virtual bool write(const QList<ClipboardItem> &items) = 0;
    // The plain text on the clipboard now, if any.
    virtual std::optional<QString> text() = 0;
};

} // namespace Platform
