#pragma once
// Seconds as the text that identifiers, keys and addresses carry: the
// shortest decimal that reads back as the same double, always with a
// fraction ("1718000000.0", "1718000000.25").

#include <QDateTime>
#include <QString>

namespace Support {

QString secondsText(double seconds);
// Seconds since 1970 of `instant`, milliseconds included.
QString secondsText(const QDateTime &instant);

} // namespace Support
