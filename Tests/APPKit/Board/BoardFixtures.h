#pragma once
// A board store over a temporary folder with a settable clock, a record of
// its failure reports and a count of its writes.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/CardEvent.h"
#include "APPKit/Cards/CardFixtures.h"
#include "Support/ManualClock.h"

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

using CardFixtures::created;
using CardFixtures::event;
using CardFixtures::utc;
using CardFixtures::uuid;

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
