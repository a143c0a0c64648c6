#include "Sources/Reply/ReplyOpaqueID.h"

namespace Reply::ReplyOpaqueID {

QString make(const QStringList &parts)
{
    const QByteArray bytes = parts.join(QChar(0x1F)).toUtf8();
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

} // namespace Reply::ReplyOpaqueID
