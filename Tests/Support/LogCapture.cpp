#include "LogCapture.h"

#include <QLoggingCategory>
#include <QMutexLocker>

namespace TestSupport {

namespace {
// Guards `current` itself: a Qt worker thread may log while a capture is
// being torn down on the main thread.
QMutex currentMutex;
LogCapture *current = nullptr;
}

LogCapture::LogCapture(const QString &debugCategories)
{
    if (!debugCategories.isEmpty()) {
        QLoggingCategory::setFilterRules(debugCategories + QStringLiteral(".debug=true"));
        m_changedRules = true;
    }
    {
        QMutexLocker lock(&currentMutex);
        current = this;
    }
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    {
        QMutexLocker lock(&currentMutex);
        current = nullptr;
    }
    if (m_changedRules)
        QLoggingCategory::setFilterRules(QString());
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker currentLock(&currentMutex);
    if (!current)
        return;
    QMutexLocker lock(&current->m_mutex);
    current->m_lines.append({type, QString::fromUtf8(context.category ? context.category : ""), message});
}

QList<LogCapture::Line> LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QString LogCapture::text() const
{
    QStringList texts;
    for (const Line &line : lines())
        texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

bool LogCapture::contains(const QString &fragment) const
{
    return text().contains(fragment);
}

} // namespace TestSupport
