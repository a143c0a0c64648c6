#pragma once
// Collects every Qt log message while alive (all categories, all levels that
// their rules let through), so tests can assert what was and was not logged.
// Optionally switches debug output of the given category prefix on.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    // `debugCategories`: a logging-rule pattern such as
    // "com.larkspur.vellum.mac.*" whose debug output is switched on.
    explicit LogCapture(const QString &debugCategories = {});
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<Line> lines() const;
    // Every line's text joined with line feeds.
    QString text() const;
    bool contains(const QString &fragment) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    mutable QMutex m_mutex;
    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
    bool m_changedRules = false;
};

} // namespace TestSupport
