#include "VdirCalendarStore.h"

#include "APPKit/Support/Files.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Linux/CalendarConsentPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Paths of the user's files are logged at debug level only.
Q_LOGGING_CATEGORY(calendarStoreLog, "com.larkspur.vellum.mac.calendar-store", QtInfoMsg)

namespace Platform {

namespace {

const QString icsSuffix = QStringLiteral(".ics");

void fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

std::optional<QByteArray> readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

QString readTitle(const QString &folder)
{
    QFile file(folder + QStringLiteral("/displayname"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString title = QString::fromUtf8(file.read(4096)).trimmed();
        if (!title.isEmpty())
            return title;
    }
    return QFileInfo(folder).fileName();
}

} // namespace

QString VdirCalendarStore::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/calendars");
}

VdirCalendarStore::Options VdirCalendarStore::standardOptions()
{
    Options o;
    auto &defaults = Support::UserDefaults::standard();
    const auto folder = defaults.stringValue(folderKey);
    o.root = folder && !folder->trimmed().isEmpty() ? QDir::cleanPath(*folder) : defaultRoot();
    o.readConsent = [] () -> std::optional<bool> {
        auto &d = Support::UserDefaults::standard();
        if (!d.hasStoredValue(consentKey))
            return std::nullopt;
        return d.boolValue(consentKey);
    };
    o.writeConsent = [](bool granted) { Support::UserDefaults::standard().setValue(consentKey, granted); };
    o.askConsent = askCalendarConsent;
    return o;
}

VdirCalendarStore::VdirCalendarStore(Options options, QObject *parent)
    : CalendarStore(parent), m_options(std::move(options))
{
    if (!m_options.scheduler)
        m_options.scheduler = &Support::Scheduler::system();
    if (!m_options.calendar)
        m_options.calendar = [] { return Support::Calendar::current(); };
    if (!m_options.now)
        m_options.now = Support::systemNow();
    m_options.root = QDir::cleanPath(QDir(m_options.root).absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        if (path == m_options.root)
            watchCalendars();
        noteChange();
    });
    if (granted())
        startWatching();
}

VdirCalendarStore::~VdirCalendarStore()
{
    if (m_pendingSignal)
        m_options.scheduler->cancel(m_pendingSignal);
}

bool VdirCalendarStore::granted() const
{
    return authorizationStatus() == CalendarAuthorization::FullAccess;
}

CalendarAuthorization VdirCalendarStore::authorizationStatus() const
{
    const std::optional<bool> consent = m_options.readConsent ? m_options.readConsent() : std::nullopt;
    if (!consent)
        return CalendarAuthorization::NotDetermined;
    return *consent ? CalendarAuthorization::FullAccess : CalendarAuthorization::Denied;
}

void VdirCalendarStore::requestFullAccess(AccessAnswer done)
{
    if (granted()) {
        done(true, {});
        return;
    }
    if (!m_options.askConsent) {
        done(false, QStringLiteral("there is no way to ask for calendar access"));
        return;
    }
    QPointer<VdirCalendarStore> self(this);
    m_options.askConsent(m_options.root, [self, done](bool yes) {
        if (!self) {
            done(false, QStringLiteral("the calendar store is gone"));
            return;
        }
        if (self->m_options.writeConsent)
            self->m_options.writeConsent(yes);
        if (yes)
            self->startWatching();
        done(yes, {});
    });
}

QStringList VdirCalendarStore::unreadableFiles() const
{
    QStringList out;
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        if (!it->file)
            out.append(it.key());
    out.sort();
    return out;
}

// ---- folders ----

QString VdirCalendarStore::canonicalRoot() const
{
    const QString canonical = QFileInfo(m_options.root).canonicalFilePath();
    return canonical.isEmpty() ? m_options.root : canonical;
}

bool VdirCalendarStore::isPlainName(const QString &name) const
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The calendar's folder, when it is a real folder directly inside the root.
std::optional<QString> VdirCalendarStore::calendarFolder(const QString &calendar) const
{
    if (!isPlainName(calendar))
        return std::nullopt;
    const QString folder = m_options.root + QLatin1Char('/') + calendar;
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return std::nullopt;
    if (info.canonicalFilePath() != canonicalRoot() + QLatin1Char('/') + calendar)
        return std::nullopt;
    return folder;
}

std::optional<VdirCalendarStore::Location> VdirCalendarStore::locate(const QString &identifier, QString *error) const
{
    const QStringList segments = identifier.split(QLatin1Char('/'));
    const auto notFound = [&]() -> std::optional<Location> {
        fail(error, QStringLiteral("no such event"));
        return std::nullopt;
    };
    if (segments.size() < 2 || !isPlainName(segments[1]) || !segments[1].endsWith(icsSuffix))
        return notFound();
    const auto folder = calendarFolder(segments[0]);
    const auto ref = ICalendarFile::parseRef(segments.mid(2));
    if (!folder || !ref)
        return notFound();
    Location loc{segments[0], segments[1], *folder + QLatin1Char('/') + segments[1], *ref};
    const QFileInfo info(loc.path);
    if (!info.isFile() || info.isSymLink())
        return notFound();
    return loc;
}

QList<CalendarSource> VdirCalendarStore::sources()
{
    if (!granted())
        return {};
    return {CalendarSource{sourceIdentifier, QStringLiteral("Calendars on this computer")}};
}

QList<CalendarInfo> VdirCalendarStore::calendars()
{
    QList<CalendarInfo> out;
    if (!granted())
        return out;
    const CalendarSource source{sourceIdentifier, QStringLiteral("Calendars on this computer")};
    const QStringList names = QDir(m_options.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const auto folder = calendarFolder(name);
        if (folder)
            out.append(CalendarInfo{name, readTitle(*folder), source});
    }
    return out;
}

std::optional<CalendarInfo> VdirCalendarStore::calendar(const QString &identifier)
{
    if (!granted())
        return std::nullopt;
    const auto folder = calendarFolder(identifier);
    if (!folder)
        return std::nullopt;
    return CalendarInfo{identifier, readTitle(*folder),
                        CalendarSource{sourceIdentifier, QStringLiteral("Calendars on this computer")}};
}

std::optional<CalendarInfo> VdirCalendarStore::defaultCalendarForNewEvents()
{
    const QList<CalendarInfo> all = calendars();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

std::optional<CalendarInfo> VdirCalendarStore::createCalendar(const QString &title, const QString &source,
                                                              QString *error)
{
    if (!granted()) {
        fail(error, QStringLiteral("calendar access hasn't been granted"));
        return std::nullopt;
    }
    if (source != sourceIdentifier) {
        fail(error, QStringLiteral("unknown calendar source"));
        return std::nullopt;
    }
    const QString name = Support::Json::formatUUIDLower(QUuid::createUuid());
    if (!QDir().mkpath(m_options.root) || !QDir(m_options.root).mkdir(name)) {
        fail(error, QStringLiteral("cannot create the calendar folder"));
        return std::nullopt;
    }
    const QString folder = m_options.root + QLatin1Char('/') + name;
    QString writeError;
    if (!Support::Files::writeAtomically(folder + QStringLiteral("/displayname"), title.toUtf8(), &writeError)) {
        QDir(folder).removeRecursively();
        fail(error, writeError);
        return std::nullopt;
    }
    startWatching();
    watchCalendars();
    return CalendarInfo{name, title, CalendarSource{sourceIdentifier, QStringLiteral("Calendars on this computer")}};
}

// ---- events ----

namespace {

using FileStatus = VdirCalendarStore::FileStatus;

// `path` relative to the open folder `at` (AT_FDCWD: as it is).
std::optional<FileStatus> fileStatus(const char *path, int at = AT_FDCWD)
{
    struct stat info {};
    if (::fstatat(at, path, &info, 0) != 0)
        return std::nullopt;
    return FileStatus{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                      qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec, S_ISREG(info.st_mode)};
}

// The whole file, read with the size its stat gave as the first guess.
std::optional<QByteArray> readWhole(const QByteArray &path, qint64 sizeHint, QString *reason)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(qMax<qint64>(sizeHint, 0) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

} // namespace

VdirCalendarStore::CachedFile &VdirCalendarStore::entryAt(const QString &path, const Support::Calendar &local,
                                                           std::optional<FileStatus> status)
{
    if (!status)
        status = fileStatus(QFile::encodeName(path).constData());
    // A replacing rename changes the status time even when size and
    // modification time look the same. A file that can't be looked at is
    // read again (and fails again) every time.
    auto it = m_cache.find(path);
    if (status && it != m_cache.end() && it->size == status->size && it->modified == status->modified
        && it->changed == status->changed && it->zone == local.timeZoneId())
        return *it;

    // A file read again may hold other events than its stat tells apart
    // (a clock too coarse to show the change): no earlier answer stands.
    m_lastQuery.reset();
    CachedFile entry{status ? status->size : -1, status ? status->modified : 0, status ? status->changed : 0,
                     local.timeZoneId(), std::nullopt, {}, {}, {}};
    QString reason;
    if (const auto bytes = readWhole(QFile::encodeName(path), status ? status->size : 0, &reason))
        entry.file = ICalendarFile::read(*bytes, local, &reason);
    if (!entry.file)
        report(path, reason);
    else if (entry.file->damaged())
        report(path, QStringLiteral("an event in the file can't be read"));
    return *m_cache.insert(path, std::move(entry));
}

void VdirCalendarStore::report(const QString &path, const QString &reason)
{
    if (m_reported.contains(path))
        return;
    m_reported.insert(path);
    qCDebug(calendarStoreLog) << "calendar file left out in whole or part:" << path << reason;
    emit unreadableFile(path, reason);
}

void VdirCalendarStore::forget(const QString &path)
{
    m_cache.remove(path);
    m_lastQuery.reset();
}

// The event files of a calendar folder by name (what a listing of "*.ics"
// files gives, the suffix in any case, hidden names left out), each with the
// one stat the cache compares.
QList<std::pair<QString, FileStatus>> VdirCalendarStore::eventFiles(const QString &folder)
{
    QList<std::pair<QString, FileStatus>> files;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return files;
    while (const dirent *item = ::readdir(dir)) {
        const size_t length = std::strlen(item->d_name);
        if (item->d_name[0] == '.' || length < 4 || ::strcasecmp(item->d_name + length - 4, ".ics") != 0)
            continue;
        if (item->d_type != DT_REG && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN)
            continue;
        const auto status = fileStatus(item->d_name, ::dirfd(dir));
        if (!status || !status->regular) // a link to no file is no event file
            continue;
        files.append({QFile::decodeName(QByteArray(item->d_name, qsizetype(length))), *status});
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return files;
}

QList<CalendarEvent> VdirCalendarStore::events(const QDateTime &from, const QDateTime &to,
                                               const QStringList &calendarIdentifiers, bool *complete)
{
    QList<CalendarEvent> out;
    if (complete)
        *complete = false;
    if (!granted() || !(from < to))
        return out;
    const Support::Calendar local = m_options.calendar();

    // First everything the answer depends on: the folders and, in each, the
    // event files with their stats.
    Query query{from, to, calendarIdentifiers, local, {}, 0};
    // A root that is missing or can't be listed hides every event there is.
    const QFileInfo rootInfo(m_options.root);
    query.missingFolders = rootInfo.isDir() && rootInfo.isReadable() && rootInfo.isExecutable() ? 0 : 1;
    const QStringList names = calendarIdentifiers.isEmpty()
        ? QDir(m_options.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)
        : calendarIdentifiers;
    for (const QString &name : names) {
        const auto folder = calendarFolder(name);
        if (!folder) {
            if (!calendarIdentifiers.isEmpty())
                ++query.missingFolders;
            continue;
        }
        const QFileInfo folderInfo(*folder);
        if (!folderInfo.isReadable() || !folderInfo.isExecutable()) {
            ++query.missingFolders;
            continue;
        }
        query.folders.append({name, *folder, eventFiles(*folder)});
    }

    // The same folders, files and stats as the last query over the same
    // window: its answer stands (every file in it would be a cache hit).
    int missing = 0;
    if (m_lastQuery && m_lastQuery->query == query) {
        out = m_lastQuery->events;
        missing = m_lastQuery->missing;
    } else {
        m_lastQuery.reset();
        missing = query.missingFolders;
        const quint64 listing = ++m_listing;
        // About as many events as the last query gave.
        out.reserve(m_lastEventCount);
        ICalendarFile::Budget budget;
        for (const ListedFolder &folder : std::as_const(query.folders)) {
            for (const auto &[fileName, status] : folder.files) {
                if (!isPlainName(fileName))
                    continue;
                const QString path = folder.path + QLatin1Char('/') + fileName;
                CachedFile &entry = entryAt(path, local, status);
                entry.listed = listing;
                if (!entry.file) {
                    ++missing;
                    continue;
                }
                if (entry.from != from || entry.to != to) {
                    auto expanded = entry.file->expand(
                        from, to, ICalendarFile::Context{folder.name, folder.name + QLatin1Char('/') + fileName, local},
                        budget);
                    entry.events = std::move(expanded.events);
                    entry.complete = expanded.expansion == ICalendarFile::Expansion::complete;
                    if (expanded.expansion == ICalendarFile::Expansion::fileOverBudget)
                        report(path, QStringLiteral("its recurrences are too many to expand"));
                    // What the shared allowance cut short is expanded afresh next time.
                    const bool keep = expanded.expansion != ICalendarFile::Expansion::windowOverBudget;
                    entry.from = keep ? from : QDateTime();
                    entry.to = keep ? to : QDateTime();
                }
                if (!entry.complete || entry.file->damaged())
                    ++missing;
                out.append(entry.events);
            }
        }
        m_lastEventCount = out.size();
        if (calendarIdentifiers.isEmpty()) {
            for (auto it = m_cache.begin(); it != m_cache.end();)
                it = it->listed == listing ? std::next(it) : m_cache.erase(it);
        }
        m_lastQuery = LastQuery{std::move(query), out, missing};
    }
    if (missing > 0)
        qCInfo(calendarStoreLog) << "events may be missing: calendar folders or files left out:" << missing;
    if (complete)
        *complete = missing == 0;
    return out;
}

std::optional<CalendarEvent> VdirCalendarStore::event(const QString &identifier, QString *error)
{
    if (!granted()) {
        fail(error, QStringLiteral("calendar access hasn't been granted"));
        return std::nullopt;
    }
    const auto loc = locate(identifier, nullptr);
    if (!loc)
        return std::nullopt;
    const Support::Calendar local = m_options.calendar();
    const CachedFile &entry = entryAt(loc->path, local);
    if (!entry.file) {
        fail(error, QStringLiteral("the event's file can't be read"));
        return std::nullopt;
    }
    bool overBudget = false;
    auto found = entry.file->event(
        loc->ref, ICalendarFile::Context{loc->calendar, loc->calendar + QLatin1Char('/') + loc->fileName, local},
        &overBudget);
    if (overBudget)
        fail(error, QStringLiteral("the event's series is too long to expand"));
    return found;
}

bool VdirCalendarStore::saveEvent(CalendarEvent &event, QString *error)
{
    if (!granted()) {
        fail(error, QStringLiteral("calendar access hasn't been granted"));
        return false;
    }
    if (!event.start.isValid() || !event.end.isValid() || event.end < event.start) {
        fail(error, QStringLiteral("the event's times are not valid"));
        return false;
    }
    const Support::Calendar local = m_options.calendar();
    const QDateTime now = m_options.now();
    if (event.identifier.isEmpty()) {
        const auto folder = calendarFolder(event.calendarIdentifier);
        if (!folder) {
            fail(error, QStringLiteral("no such calendar"));
            return false;
        }
        const QString uid = Support::Json::formatUUIDLower(QUuid::createUuid());
        const QString fileName = uid + icsSuffix;
        const QString path = *folder + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(path)) {
            fail(error, QStringLiteral("the event file already exists"));
            return false;
        }
        QString writeError;
        if (!Support::Files::writeAtomically(path, ICalendarFile::created(event, uid, now, local), &writeError)) {
            fail(error, writeError);
            return false;
        }
        event.identifier = event.calendarIdentifier + QLatin1Char('/') + fileName;
        return true;
    }

    const auto loc = locate(event.identifier, error);
    if (!loc)
        return false;
    if (!event.calendarIdentifier.isEmpty() && event.calendarIdentifier != loc->calendar) {
        fail(error, QStringLiteral("moving an event to another calendar isn't supported"));
        return false;
    }
    const auto current = readFile(loc->path, error);
    if (!current)
        return false;
    const auto updated = ICalendarFile::edited(*current, loc->ref, event, now, local, error);
    if (!updated)
        return false;
    QString writeError;
    if (!Support::Files::writeAtomically(loc->path, *updated, &writeError)) {
        fail(error, writeError);
        return false;
    }
    forget(loc->path);
    event.calendarIdentifier = loc->calendar;
    return true;
}

bool VdirCalendarStore::removeEvent(const QString &identifier, QString *error)
{
    if (!granted()) {
        fail(error, QStringLiteral("calendar access hasn't been granted"));
        return false;
    }
    const auto loc = locate(identifier, error);
    if (!loc)
        return false;
    const auto current = readFile(loc->path, error);
    if (!current)
        return false;
    const auto remaining = ICalendarFile::removed(*current, loc->ref, m_options.now(), m_options.calendar(), error);
    if (!remaining)
        return false;
    forget(loc->path);
    if (remaining->isEmpty()) {
        if (!QFile::remove(loc->path)) {
            fail(error, QStringLiteral("cannot delete the event file"));
            return false;
        }
        return true;
    }
    QString writeError;
    if (!Support::Files::writeAtomically(loc->path, *remaining, &writeError)) {
        fail(error, writeError);
        return false;
    }
    return true;
}

// ---- change signal ----

void VdirCalendarStore::startWatching()
{
    if (m_watching)
        return;
    if (!QDir().mkpath(m_options.root))
        return;
    m_watching = true;
    m_watcher.addPath(m_options.root);
    watchCalendars();
}

void VdirCalendarStore::watchCalendars()
{
    if (!m_watching)
        return;
    const QStringList watched = m_watcher.directories();
    const QStringList names = QDir(m_options.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList add;
    for (const QString &name : names) {
        const auto folder = calendarFolder(name);
        if (folder && !watched.contains(*folder))
            add.append(*folder);
    }
    if (!add.isEmpty())
        m_watcher.addPaths(add);
}

void VdirCalendarStore::noteChange()
{
    if (m_pendingSignal)
        return;
    QPointer<VdirCalendarStore> self(this);
    m_pendingSignal = m_options.scheduler->schedule(m_options.coalesce, [self] {
        if (!self)
            return;
        self->m_pendingSignal = 0;
        emit self->changed();
    });
}

} // namespace Platform
