#pragma once
// The session clipboard through QClipboard. Needs a QGuiApplication.

#include "Platform/Clipboard.h"

class QClipboard;

namespace Platform {

class QtClipboard : public Clipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QList<ClipboardItem>> items() override;
    bool write(const QList<ClipboardItem> &items) override;
    std::optional<QString> text() override;

private:
    QClipboard *m_clipboard = nullptr;
    qint64 m_changeCount = 0;
};

} // namespace Platform
