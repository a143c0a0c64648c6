#include "APPKit/Support/SecondsText.h"

#include <QLocale>
#include <cmath>

namespace Support {

QString secondsText(double seconds)
{
    const double magnitude = std::fabs(seconds);
    if (magnitude != 0 && (magnitude >= 1e16 || magnitude < 1e-4))
        return QString::number(seconds, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString secondsText(const QDateTime &instant)
{
    return secondsText(double(instant.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace Support
