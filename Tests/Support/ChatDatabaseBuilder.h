#pragma once
// Builds a real SQLite Messages chat database with the tables and columns the
// Messages reader uses: message, handle, chat, chat_message_join and
// chat_handle_join. Dates are stored as the database stores them, nanoseconds
// since 2001-01-01 UTC.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct sqlite3;

namespace TestSupport {

class ChatDatabaseBuilder {
public:
    // Creates (or replaces) the database file at `path`.
    explicit ChatDatabaseBuilder(const QString &path);
    ~ChatDatabaseBuilder();
    ChatDatabaseBuilder(const ChatDatabaseBuilder &) = delete;
    ChatDatabaseBuilder &operator=(const ChatDatabaseBuilder &) = delete;

    QString path() const { return m_path; }

    // Returns the handle's row id.
    qint64 addHandle(const QString &id);
    // A chat with the given participants; returns the chat's row id.
    qint64 addChat(const QList<qint64> &handles, const std::optional<QString> &displayName = std::nullopt);

    struct Message {
        std::optional<QString> text{};
        QDateTime date;
        QList<qint64> chats;            // chat_message_join rows
        std::optional<qint64> handle{}; // message.handle_id; absent: 0, as the database writes it
        std::optional<QString> guid{};  // absent: a generated guid; use a null guid with nullGuid
        bool nullGuid = false;
        bool fromMe = true;
        int associatedMessageType = 0;
        int itemType = 0;
    };
    // Returns the message's row id.
    qint64 addMessage(const Message &message);

    // Runs any statement on the database (for damaging it in tests).
    void exec(const QString &sql);

    static qint64 nanosecondsSinceReference(const QDateTime &instant);

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
    qint64 m_nextGuid = 1;
};

} // namespace TestSupport
