// A full window reload (90 days back to 180 ahead) over a calendars folder of
// 5,000 event files in four calendars, a tenth of them weekly series: once
// with a fresh store (every file read and parsed) and once with a store that
// has read the folder before (files unchanged since). Beside them run their
// floors on the same folder: list, stat, read and parse every file with the
// bare system calls and libical; the same with libical iterating each rule
// up to the window's end; and a stat of every file.

#include "Platform/Linux/VdirCalendarStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <libical/ical.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDateTime today(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);

QByteArray eventFile(int i)
{
    const QDateTime start = today.addDays(i % 300 - 120).addSecs(3600 * (7 + i % 10));
    const QString stamp = QStringLiteral("yyyyMMdd'T'HHmmss");
    QString when;
    if (i % 2 == 0)
        when = QStringLiteral("DTSTART;TZID=Europe/Berlin:%1\r\nDTEND;TZID=Europe/Berlin:%2\r\n")
                   .arg(start.toString(stamp), start.addSecs(3600).toString(stamp));
    else
        when = QStringLiteral("DTSTART:%1Z\r\nDTEND:%2Z\r\n").arg(start.toString(stamp), start.addSecs(1800).toString(stamp));
    const QString rule = i % 10 == 0 ? QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=1\r\nEXDATE:%1Z\r\n")
                                           .arg(start.addDays(14).toString(stamp))
                                     : QString();
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                          "UID:bench-%1\r\nDTSTAMP:20260101T000000Z\r\n%2%3SUMMARY:Event number %1\r\n"
                          "LOCATION:Room %4\r\nDESCRIPTION:Notes of event %1\\nsecond line\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:x\r\nEND:VALARM\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(i)
        .arg(when, rule)
        .arg(i % 40)
        .toUtf8();
}

struct Folder {
    QTemporaryDir dir;
    Folder()
    {
        for (int i = 0; i < 5000; ++i) {
            const QString folder = dir.path() + QStringLiteral("/cal%1").arg(i % 4);
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/event-%1.ics").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(eventFile(i));
        }
    }
    Platform::VdirCalendarStore::Options options() const
    {
        Platform::VdirCalendarStore::Options o;
        o.root = dir.path();
        o.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Berlin")); };
        o.readConsent = [] { return std::optional<bool>(true); };
        return o;
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

void reload(Platform::VdirCalendarStore &store, benchmark::State &state)
{
    const auto events = store.events(today.addDays(-90), today.addDays(180));
    benchmark::DoNotOptimize(events);
    state.counters["events"] = double(events.size());
}

void BM_WindowReloadFreshStore(benchmark::State &state)
{
    for (auto _ : state) {
        Platform::VdirCalendarStore store(folder().options());
        reload(store, state);
    }
}
BENCHMARK(BM_WindowReloadFreshStore)->Unit(benchmark::kMillisecond);

void BM_WindowReloadUnchangedFolder(benchmark::State &state)
{
    Platform::VdirCalendarStore store(folder().options());
    store.events(today.addDays(-90), today.addDays(180));
    for (auto _ : state)
        reload(store, state);
}
BENCHMARK(BM_WindowReloadUnchangedFolder)->Unit(benchmark::kMillisecond);

// Every event file of the folder with its stat, the way the floors list them.
template <typename Visit>
void eachEventFile(Visit visit)
{
    const QByteArray root = QFile::encodeName(folder().dir.path());
    for (int calendar = 0; calendar < 4; ++calendar) {
        const QByteArray path = root + "/cal" + QByteArray::number(calendar);
        DIR *dir = opendir(path.constData());
        while (const dirent *item = readdir(dir)) {
            if (item->d_name[0] == '.')
                continue;
            const QByteArray file = path + '/' + item->d_name;
            struct stat info {};
            if (stat(file.constData(), &info) == 0)
                visit(file, info);
        }
        closedir(dir);
    }
}

void BM_FloorListStatReadParse(benchmark::State &state)
{
    for (auto _ : state) {
        int parsed = 0;
        eachEventFile([&](const QByteArray &file, const struct stat &info) {
            QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
            const int fd = open(file.constData(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = read(fd, bytes.data(), size_t(bytes.size()));
            close(fd);
            bytes.truncate(got < 0 ? 0 : got);
            if (icalcomponent *component = icalparser_parse_string(bytes.constData())) {
                ++parsed;
                icalcomponent_free(component);
            }
        });
        state.counters["files"] = parsed;
    }
}
BENCHMARK(BM_FloorListStatReadParse)->Unit(benchmark::kMillisecond);

// The same, and libical's own iteration of each rule from its start to the
// window's end (wall times compared as UTC: the floor of expanding).
void BM_FloorListStatReadParseIterate(benchmark::State &state)
{
    const icaltimetype windowEnd = icaltime_from_timet_with_zone(today.addDays(180).toSecsSinceEpoch(), 0,
                                                                icaltimezone_get_utc_timezone());
    for (auto _ : state) {
        int steps = 0;
        eachEventFile([&](const QByteArray &file, const struct stat &info) {
            QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
            const int fd = open(file.constData(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = read(fd, bytes.data(), size_t(bytes.size()));
            close(fd);
            bytes.truncate(got < 0 ? 0 : got);
            icalcomponent *root = icalparser_parse_string(bytes.constData());
            if (!root)
                return;
            for (icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
                 event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
                icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
                if (!rule)
                    continue;
                icaltimetype start = icalcomponent_get_dtstart(event);
                start.zone = nullptr;
                icalrecur_iterator *it = icalrecur_iterator_new(icalproperty_get_rrule(rule), start);
                for (icaltimetype next = icalrecur_iterator_next(it);
                     !icaltime_is_null_time(next) && icaltime_compare(next, windowEnd) < 0;
                     next = icalrecur_iterator_next(it))
                    ++steps;
                icalrecur_iterator_free(it);
            }
            icalcomponent_free(root);
        });
        state.counters["steps"] = steps;
    }
}
BENCHMARK(BM_FloorListStatReadParseIterate)->Unit(benchmark::kMillisecond);

void BM_FloorStatEveryFile(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 total = 0;
        eachEventFile([&](const QByteArray &, const struct stat &info) { total += info.st_size; });
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FloorStatEveryFile)->Unit(benchmark::kMillisecond);

// One small file of ten minutely rules from before the window: expansion
// stops at the file's budget instead of making millions of occurrences.
void BM_WindowReloadMinutelyRules(benchmark::State &state)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/cal"));
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n");
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("BEGIN:VEVENT\r\nUID:m%1\r\nDTSTAMP:20251201T000000Z\r\nDTSTART:20251201T000000Z\r\n"
                               "DTEND:20251201T000100Z\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n").arg(i);
    text += QStringLiteral("END:VCALENDAR\r\n");
    QFile f(dir.path() + QStringLiteral("/cal/minutely.ics"));
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    f.close();
    Platform::VdirCalendarStore::Options o;
    o.root = dir.path();
    o.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Berlin")); };
    o.readConsent = [] { return std::optional<bool>(true); };
    for (auto _ : state) {
        Platform::VdirCalendarStore store(o);
        reload(store, state);
    }
}
BENCHMARK(BM_WindowReloadMinutelyRules)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    folder(); // written before the clock starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
