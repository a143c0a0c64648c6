#pragma once
// The text captured around a card: the snippet at the user's focus and the
// wider thread. Long and private, so it lives in a file of its own per card
// and never in the card's events.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace Cards {

class CardSourceText {
public:
    static constexpr qsizetype snippetCap = 8000;
    static constexpr qsizetype threadCap = 32000;

    // Present texts are trimmed and cut to their tail (see `truncate`);
    // absent ones stay absent.
    CardSourceText(const QUuid &cardID, const std::optional<QString> &snippet,
                   const std::optional<QString> &thread, const QDateTime &capturedAt);

    const QUuid &cardID() const { return m_cardID; }
    const std::optional<QString> &snippet() const { return m_snippet; }
    const std::optional<QString> &thread() const { return m_thread; }
    const QDateTime &capturedAt() const { return m_capturedAt; }

    // True when neither text holds anything.
    bool isEmpty() const;

    // Trims white space and line breaks; a text longer than `cap` characters
    // (grapheme clusters) keeps its last `cap` characters, loses the first
    // word of that tail up to its first white space, and is marked with a
    // leading "…". A tail without white space is kept whole behind the "…".
    static QString truncate(const QString &text, qsizetype cap);

    QJsonObject toJson() const;
    // Throws Support::Json::DecodeError. Texts are kept as stored: the caps
    // apply when text is captured, not when it is read back.
    static CardSourceText fromJson(const QJsonValue &value);

    friend bool operator==(const CardSourceText &a, const CardSourceText &b);

private:
    CardSourceText() = default;

    QUuid m_cardID;
    std::optional<QString> m_snippet;
    std::optional<QString> m_thread;
    QDateTime m_capturedAt;
};

} // namespace Cards
