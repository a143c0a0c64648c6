#include "Platform/Linux/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Platform {

QtClipboard::QtClipboard(QObject *parent) : Clipboard(parent), m_clipboard(QGuiApplication::clipboard())
{
    // A change while we own the clipboard is our own write, counted there.
    connect(m_clipboard, &QClipboard::dataChanged, this, [this] {
        if (!m_clipboard->ownsClipboard())
            ++m_changeCount;
    });
}

namespace {
// Targets of the X11 selection protocol itself, which the toolkit lists
// beside the data formats; they are answered by whoever owns the clipboard
// and are never data to save.
bool isSelectionProtocolTarget(const QString &type)
{
    static const QStringList targets{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
                                     QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE"), QStringLiteral("INCR"),
                                     QStringLiteral("INSERT_SELECTION"), QStringLiteral("INSERT_PROPERTY")};
    return targets.contains(type);
}
} // namespace

std::optional<QList<ClipboardItem>> QtClipboard::items()
{
    const QMimeData *mime = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!mime)
        return std::nullopt;
    const QStringList types = mime->formats();
    ClipboardItem item;
    for (const QString &type : types) {
        if (isSelectionProtocolTarget(type))
            continue;
        // The clipboard can't tell empty data from a conversion that failed;
        // both count as unreadable.
        const QByteArray data = mime->data(type);
        item.formats.append({type, data.isEmpty() ? std::nullopt : std::optional<QByteArray>(data)});
    }
    if (item.formats.isEmpty())
        return QList<ClipboardItem>{};
    return QList<ClipboardItem>{item};
}

bool QtClipboard::write(const QList<ClipboardItem> &items)
{
    // One item is all this clipboard holds: the formats of every item go
    // into it, the first item's first.
    auto *mime = new QMimeData;
    for (const ClipboardItem &item : items)
        for (const ClipboardFormat &format : item.formats)
            if (!mime->hasFormat(format.type))
                mime->setData(format.type, format.data.value_or(QByteArray()));
    ++m_changeCount;
    m_clipboard->setMimeData(mime, QClipboard::Clipboard);
    return m_clipboard->ownsClipboard() || m_clipboard->mimeData(QClipboard::Clipboard) == mime;
}

std::optional<QString> QtClipboard::text()
{
    const QMimeData *mime = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasText())
        return std::nullopt;
    return mime->text();
}

} // namespace Platform
