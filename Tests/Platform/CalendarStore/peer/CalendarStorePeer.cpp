// A second process on the same calendars folder: says "ready", waits for the
// store's change signal, then prints the events it sees, one a line:
// "<identifier> <title> <start>".

#include "Platform/Linux/VdirCalendarStore.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Platform::VdirCalendarStore::Options options;
    options.root = QString::fromLocal8Bit(argv[1]);
    options.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Berlin")); };
    options.readConsent = [] { return std::optional<bool>(true); };
    Platform::VdirCalendarStore store(options);
    QObject::connect(&store, &Platform::CalendarStore::changed, &app, [&] {
        const auto events = store.events(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC),
                                         QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC));
        for (const auto &e : events)
            std::printf("%s %s %s\n", qPrintable(e.identifier), qPrintable(e.title.value_or(QString())),
                        qPrintable(e.start.toUTC().toString(Qt::ISODate)));
        app.quit();
    });
    QTimer::singleShot(15000, &app, [&] { app.exit(3); });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
