#pragma once
// Every opaque identifier of the reply feature (windows, conversations,
// composers, fingerprints, fact ids): 64-bit FNV-1a over the UTF-8 of the
// parts joined by U+001F, in lower-case hexadecimal without leading zeros.
// No readable conversation text is ever stored or compared as an identity.

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace Reply::ReplyOpaqueID {

QString make(const QStringList &parts);

template <typename... Parts>
QString make(const Parts &...parts)
{
    return make(QStringList{QString(parts)...});
}

} // namespace Reply::ReplyOpaqueID
