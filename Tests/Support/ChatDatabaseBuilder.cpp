#include "ChatDatabaseBuilder.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace TestSupport {

namespace {

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

struct Prepared {
    sqlite3 *db;
    sqlite3_stmt *stmt = nullptr;
    Prepared(sqlite3 *d, const char *sql) : db(d) { check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), sql); }
    ~Prepared() { sqlite3_finalize(stmt); }
    void text(int i, const std::optional<QString> &v)
    {
        if (v)
            sqlite3_bind_text(stmt, i, v->toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, i);
    }
    void integer(int i, qint64 v) { sqlite3_bind_int64(stmt, i, v); }
    qint64 run()
    {
        check(db, sqlite3_step(stmt), "step");
        return sqlite3_last_insert_rowid(db);
    }
};

const char *const schema = R"(
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL,
    country TEXT, service TEXT NOT NULL DEFAULT 'iMessage', uncanonicalized_id TEXT, person_centric_id TEXT);
CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, style INTEGER,
    state INTEGER, account_id TEXT, chat_identifier TEXT, service_name TEXT, display_name TEXT);
CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE, text TEXT,
    handle_id INTEGER DEFAULT 0, service TEXT, date INTEGER, date_read INTEGER, date_delivered INTEGER,
    is_from_me INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0, item_type INTEGER DEFAULT 0,
    associated_message_guid TEXT, associated_message_type INTEGER DEFAULT 0, attributedBody BLOB);
CREATE TABLE chat_message_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
    message_id INTEGER REFERENCES message (ROWID) ON DELETE CASCADE, message_date INTEGER DEFAULT 0,
    PRIMARY KEY (chat_id, message_id));
CREATE TABLE chat_handle_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
    handle_id INTEGER REFERENCES handle (ROWID) ON DELETE CASCADE, UNIQUE(chat_id, handle_id));
)";

} // namespace

ChatDatabaseBuilder::ChatDatabaseBuilder(const QString &path) : m_path(path)
{
    QFile::remove(path);
    check(m_db, sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), "open");
    check(m_db, sqlite3_exec(m_db, schema, nullptr, nullptr, nullptr), "schema");
}

ChatDatabaseBuilder::~ChatDatabaseBuilder()
{
    sqlite3_close(m_db);
}

qint64 ChatDatabaseBuilder::addHandle(const QString &id)
{
    Prepared p(m_db, "INSERT INTO handle (id) VALUES (?)");
    p.text(1, id);
    return p.run();
}

qint64 ChatDatabaseBuilder::addChat(const QList<qint64> &handles, const std::optional<QString> &displayName)
{
    Prepared chat(m_db, "INSERT INTO chat (guid, style, display_name) VALUES (?, ?, ?)");
    chat.text(1, QStringLiteral("chat-%1").arg(m_nextGuid++));
    chat.integer(2, handles.size() > 1 ? 43 : 45);
    chat.text(3, displayName);
    const qint64 chatID = chat.run();
    for (qint64 handle : handles) {
        Prepared join(m_db, "INSERT INTO chat_handle_join (chat_id, handle_id) VALUES (?, ?)");
        join.integer(1, chatID);
        join.integer(2, handle);
        join.run();
    }
    return chatID;
}

qint64 ChatDatabaseBuilder::addMessage(const Message &m)
{
    Prepared message(m_db, "INSERT INTO message (guid, text, handle_id, date, is_from_me, item_type, "
                           "associated_message_type) VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (m.nullGuid)
        message.text(1, std::nullopt);
    else
        message.text(1, m.guid ? *m.guid : QStringLiteral("MSG-%1").arg(m_nextGuid++));
    message.text(2, m.text);
    message.integer(3, m.handle.value_or(0));
    message.integer(4, nanosecondsSinceReference(m.date));
    message.integer(5, m.fromMe ? 1 : 0);
    message.integer(6, m.itemType);
    message.integer(7, m.associatedMessageType);
    const qint64 messageID = message.run();
    for (qint64 chat : m.chats) {
        Prepared join(m_db, "INSERT INTO chat_message_join (chat_id, message_id, message_date) VALUES (?, ?, ?)");
        join.integer(1, chat);
        join.integer(2, messageID);
        join.integer(3, nanosecondsSinceReference(m.date));
        join.run();
    }
    return messageID;
}

void ChatDatabaseBuilder::exec(const QString &sql)
{
    check(m_db, sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), "exec");
}

qint64 ChatDatabaseBuilder::nanosecondsSinceReference(const QDateTime &instant)
{
    return (instant.toMSecsSinceEpoch() - 978307200000LL) * 1000000LL;
}

} // namespace TestSupport
