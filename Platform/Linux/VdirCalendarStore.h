#pragma once
// The calendar store on Linux: a root folder of calendars in the vdir layout
// (one folder per calendar with `displayname` and `color` files, one .ics
// file per event), as calendar sync tools keep them, so holds written here
// reach the user's other devices.
//
// - Access is the user's consent, asked once in our own words and kept in
//   the user defaults; without it nothing is read or written.
// - Event identifiers are "<calendar folder>/<file name>" with the instance's
//   recurrence id after a further "/" (see ICalendarFile).
// - Writes are atomic (QSaveFile) and only ever land inside the root: new
//   files and folders are named from UUIDs, and an identifier that leads out
//   of the root or through a symbolic link is refused.
// - A file libical can't read is skipped, reported once (signal, and the log:
//   its path at debug level only) and never rewritten or deleted. A file
//   with events that can't be made sense of, or whose recurrences need more
//   than the expansion budget, is reported the same way; what could be read
//   of it still shows. An event query that may be missing events says so.
// - Parsed files (and their events of the last window asked for) are kept per
//   path and read again only when their size or modification time changes.

#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Clock.h"
#include "Platform/CalendarStore.h"
#include "Platform/Linux/ICalendarFile.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <chrono>

namespace Platform {

class VdirCalendarStore : public CalendarStore {
    Q_OBJECT
public:
    // User-defaults keys.
    static inline const QString folderKey = QStringLiteral("calendar.folder");
    static inline const QString consentKey = QStringLiteral("calendar.accessConsent");
    static inline const QString sourceIdentifier = QStringLiteral("vdir");

    using ConsentPrompt = std::function<void(const QString &root, std::function<void(bool)> answer)>;

    struct Options {
        QString root;
        Support::Scheduler *scheduler = nullptr;        // the system scheduler when null
        std::function<Support::Calendar()> calendar;   // the user's zone; Calendar::current when empty
        Support::Now now;                              // systemNow when empty
        std::function<std::optional<bool>()> readConsent;
        std::function<void(bool)> writeConsent;
        ConsentPrompt askConsent;
        std::chrono::milliseconds coalesce{100};       // bursts of file changes within this become one signal
    };

    // The root from the user defaults ("calendar.folder", else
    // ~/.local/share/calendars), the consent kept there too, and the
    // application's own question.
    static Options standardOptions();
    static QString defaultRoot();

    explicit VdirCalendarStore(Options options, QObject *parent = nullptr);
    ~VdirCalendarStore() override;

    QString root() const { return m_options.root; }
    // Files currently skipped because they can't be read.
    QStringList unreadableFiles() const;

    CalendarAuthorization authorizationStatus() const override;
    void requestFullAccess(AccessAnswer done) override;

    QList<CalendarSource> sources() override;
    QList<CalendarInfo> calendars() override;
    std::optional<CalendarInfo> calendar(const QString &identifier) override;
    std::optional<CalendarInfo> defaultCalendarForNewEvents() override;
    std::optional<CalendarInfo> createCalendar(const QString &title, const QString &sourceIdentifier,
                                               QString *error = nullptr) override;

    QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to,
                                const QStringList &calendarIdentifiers = {}, bool *complete = nullptr) override;
    std::optional<CalendarEvent> event(const QString &identifier, QString *error = nullptr) override;
    bool saveEvent(CalendarEvent &event, QString *error = nullptr) override;
    bool removeEvent(const QString &identifier, QString *error = nullptr) override;

signals:
    // Once per file and store: the file was skipped.
    void unreadableFile(const QString &path, const QString &reason);

public:
    // One stat of a file: what the cache compares, as integers (nanoseconds).
    struct FileStatus {
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        bool regular = false;
        friend bool operator==(const FileStatus &, const FileStatus &) = default;
    };

private:
    struct Location {
        QString calendar;
        QString fileName;
        QString path;
        ICalendarFile::EventRef ref;
    };
    struct CachedFile {
        qint64 size = -1;
        qint64 modified = 0; // modification and status change times, in nanoseconds
        qint64 changed = 0;
        QString zone;
        std::optional<ICalendarFile> file; // nullopt: unreadable
        // The last window asked for and its events, reused while the window
        // and the file stay the same.
        QDateTime from, to;
        QList<CalendarEvent> events;
        bool complete = true; // the cached events are all the window holds
        quint64 listed = 0;   // the last full listing that found the file
    };

    // A calendar folder of a query, with its event files as listed.
    struct ListedFolder {
        QString name;
        QString path;
        QList<std::pair<QString, FileStatus>> files;
        friend bool operator==(const ListedFolder &, const ListedFolder &) = default;
    };
    // Everything an events() answer depends on.
    struct Query {
        QDateTime from, to;
        QStringList calendarIdentifiers;
        Support::Calendar local;
        QList<ListedFolder> folders;
        int missingFolders = 0;
        friend bool operator==(const Query &, const Query &) = default;
    };
    struct LastQuery {
        Query query;
        QList<CalendarEvent> events;
        int missing = 0; // folders and files left out
    };

    bool granted() const;
    QString canonicalRoot() const;
    bool isPlainName(const QString &name) const;
    std::optional<QString> calendarFolder(const QString &calendar) const;
    std::optional<Location> locate(const QString &identifier, QString *error) const;
    // The cached file at `path`, read again when its stat differs (`status`
    // when the caller has just taken it).
    CachedFile &entryAt(const QString &path, const Support::Calendar &local,
                        std::optional<FileStatus> status = std::nullopt);
    static QList<std::pair<QString, FileStatus>> eventFiles(const QString &folder);
    void report(const QString &path, const QString &reason);
    void forget(const QString &path);
    void startWatching();
    void watchCalendars();
    void noteChange();

    Options m_options;
    QFileSystemWatcher m_watcher;
    QHash<QString, CachedFile> m_cache;
    QSet<QString> m_reported;
    quint64 m_listing = 0; // counts listings, to drop files no longer there
    qsizetype m_lastEventCount = 0;
    // The last events() answer, given again while nothing it depends on has
    // changed; dropped when a file is read again or forgotten.
    std::optional<LastQuery> m_lastQuery;
    Support::Scheduler::TaskID m_pendingSignal = 0;
    bool m_watching = false;
};

} // namespace Platform
