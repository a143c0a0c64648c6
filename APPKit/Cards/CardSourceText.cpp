#include "APPKit/Cards/CardSourceText.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

namespace Cards {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

std::optional<QString> capped(const std::optional<QString> &text, qsizetype cap)
{
    if (!text)
        return std::nullopt;
    return CardSourceText::truncate(*text, cap);
}

bool beginsWithWhiteSpace(const QString &cluster)
{
    const std::vector<char32_t> points = Support::Text::codePoints(cluster);
    return !points.empty() && Support::Text::isWhiteSpace(points.front());
}

} // namespace

CardSourceText::CardSourceText(const QUuid &cardID, const std::optional<QString> &snippet,
                               const std::optional<QString> &thread, const QDateTime &capturedAt)
    : m_cardID(cardID)
    , m_snippet(capped(snippet, snippetCap))
    , m_thread(capped(thread, threadCap))
    , m_capturedAt(capturedAt)
{
}

bool CardSourceText::isEmpty() const
{
    return (!m_snippet || m_snippet->isEmpty()) && (!m_thread || m_thread->isEmpty());
}

QString CardSourceText::truncate(const QString &text, qsizetype cap)
{
    const QString trimmed = Support::Text::trimmedWhitespaceAndNewlines(text);
    if (Support::Text::graphemeCount(trimmed) <= cap)
        return trimmed;
    const QString tail = Support::Text::graphemeSuffix(trimmed, cap);
    // The tail most likely begins inside a word: drop up to the first white
    // space so the text starts on a whole word.
    qsizetype offset = 0;
    for (const QString &cluster : Support::Text::graphemes(tail)) {
        offset += cluster.size();
        if (beginsWithWhiteSpace(cluster))
            return ellipsis + Support::Text::trimmedBlanksAndTabs(tail.mid(offset));
    }
    return ellipsis + tail;
}

QJsonObject CardSourceText::toJson() const
{
    using namespace Support::Json;
    QJsonObject o;
    o.insert(QStringLiteral("cardID"), formatUUID(m_cardID));
    put(o, QStringLiteral("snippet"), m_snippet);
    put(o, QStringLiteral("thread"), m_thread);
    o.insert(QStringLiteral("capturedAt"), formatDate(m_capturedAt));
    return o;
}

CardSourceText CardSourceText::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    CardSourceText text;
    text.m_cardID = requireUUID(o, QStringLiteral("cardID"));
    text.m_snippet = optionalString(o, QStringLiteral("snippet"));
    text.m_thread = optionalString(o, QStringLiteral("thread"));
    text.m_capturedAt = requireDate(o, QStringLiteral("capturedAt"));
    return text;
}

bool operator==(const CardSourceText &a, const CardSourceText &b)
{
    using Support::Text::canonicallyEqual;
    return a.m_cardID == b.m_cardID && canonicallyEqual(a.m_snippet, b.m_snippet)
        && canonicallyEqual(a.m_thread, b.m_thread) && a.m_capturedAt == b.m_capturedAt;
}

} // namespace Cards
