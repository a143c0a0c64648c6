#pragma once
// A clipboard for tests: its items are set by the test, writes can be made
// to fail, and `changeByOtherProgram` plays another program's write.

#include "Platform/Clipboard.h"

namespace Platform {

class FakeClipboard : public Clipboard {
    Q_OBJECT
public:
    using Clipboard::Clipboard;

    QList<ClipboardItem> contents;
    bool readable = true;  // items() answers nullopt while false
    int failingWrites = 0; // the next this many writes clear and then fail
    bool writesTake = true; // false: writes report success but change nothing
    int writes = 0;

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QList<ClipboardItem>> items() override
    {
        if (!readable)
            return std::nullopt;
        return contents;
    }
    bool write(const QList<ClipboardItem> &items) override
    {
        ++writes;
        ++m_changeCount;
        if (!writesTake)
            return true;
        contents.clear();
        if (failingWrites > 0) {
            --failingWrites;
            return false;
        }
        contents = items;
        return true;
    }
    std::optional<QString> text() override
    {
        for (const ClipboardItem &item : contents)
            for (const ClipboardFormat &format : item.formats)
                if (format.type == QLatin1String("text/plain") && format.data)
                    return QString::fromUtf8(*format.data);
        return std::nullopt;
    }

    void changeByOtherProgram(QList<ClipboardItem> items)
    {
        contents = std::move(items);
        ++m_changeCount;
    }
    // Plain text as one item, the way a program copies it.
    static ClipboardItem textItem(const QString &text)
    {
        return {{{QStringLiteral("text/plain"), text.toUtf8()}}};
    }

private:
    qint64 m_changeCount = 0;
};

} // namespace Platform
