#pragma once
// A board store over a temporary folder with a settable clock, a record of
// its failure reports and a count of its writes.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/CardEvent.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>
#include <utility>
#include <vector>

namespace BoardFixtures {

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// A fixed id whose text ends in the given hexadecimal digits.
inline QUuid uuid(const char *suffix)
{
    QString text = QStringLiteral("00000000-0000-4000-8000-000000000000");
    const QString tail = QString::fromLatin1(suffix);
    text.replace(text.size() - tail.size(), tail.size(), tail);
    return QUuid::fromString(text);
}

inline Cards::CardEvent event(const char *id, const QDateTime &at, Cards::CardEvent::Payload payload)
{
    return Cards::CardEvent{uuid(id), at, Cards::CardEvent::Actor::mac(), std::move(payload)};
}

inline Cards::CardEvent created(const char *id, const QDateTime &at, const QString &promise)
{
    return event(id, at, Cards::CardEvent::Created{promise, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline QByteArray fixture(const QString &name)
{
    return readBytes(QStringLiteral(CRAYONED_TEST_DATA "/fixtures/") + name);
}

using Report = std::pair<QString, std::optional<QString>>;

class StoreFixture {
public:
    StoreFixture()
        : clock(utc(2026, 1, 10, 12))
    {
        files = Board::NotesStore::FileSystem::live();
        const auto write = files.write;
        files.write = [this, write](const QString &path, const QByteArray &data, QString *error) {
            ++writes;
            return write(path, data, error);
        };
    }

    QString path() const { return dir.filePath(QStringLiteral("notes.json")); }

    // Opens (or reopens) the store over path().
    Board::NotesStore &open()
    {
        store.reset();
        store = std::make_unique<Board::NotesStore>(
            path(), Support::Calendar(QStringLiteral("Europe/Berlin")),
            [this](const QString &kind, const std::optional<QString> &detail) { reports.emplace_back(kind, detail); },
            Board::NotesStore::Environment{clock.asNow(), files});
        return *store;
    }

    Board::NotesStore &openWith(const QByteArray &bytes)
    {
        writeBytes(path(), bytes);
        return open();
    }

    QJsonArray fileRows() const { return QJsonDocument::fromJson(readBytes(path())).array(); }

    std::vector<QString> reportKinds() const
    {
        std::vector<QString> kinds;
        for (const Report &report : reports)
            kinds.push_back(report.first);
        return kinds;
    }

    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    Board::NotesStore::FileSystem files;
    int writes = 0;
    std::vector<Report> reports;
    std::unique_ptr<Board::NotesStore> store;
};

} // namespace BoardFixtures
