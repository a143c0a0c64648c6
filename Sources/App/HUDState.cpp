#include "Sources/App/HUDState.h"

#include "APPKit/Support/Text.h"

namespace {

bool same(const QString &a, const QString &b)
{
    return Support::Text::canonicallyEqual(a, b);
}

bool same(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || same(*a, *b);
}

bool same(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

} // namespace

bool operator==(const HUDState::Listening &a, const HUDState::Listening &b) { return a.latched == b.latched; }

bool operator==(const HUDState::ReplyPreparing &a, const HUDState::ReplyPreparing &b)
{
    return same(a.appName, b.appName) && same(a.bundleID, b.bundleID);
}

bool operator==(const HUDState::ReplyListening &a, const HUDState::ReplyListening &b)
{
    return same(a.appName, b.appName) && same(a.bundleID, b.bundleID) && a.latched == b.latched;
}

bool operator==(const HUDState::Reply &a, const HUDState::Reply &b)
{
    return same(a.appName, b.appName) && same(a.bundleID, b.bundleID) && same(a.text, b.text)
        && same(a.guidanceLabel, b.guidanceLabel) && same(a.grounding, b.grounding);
}

bool operator==(const HUDState::ReplyInserting &a, const HUDState::ReplyInserting &b) { return same(a.appName, b.appName); }
bool operator==(const HUDState::Question &a, const HUDState::Question &b) { return same(a.text, b.text); }
bool operator==(const HUDState::Toast &a, const HUDState::Toast &b) { return same(a.text, b.text); }

bool operator==(const HUDState::CalendarEvent &a, const HUDState::CalendarEvent &b)
{
    return same(a.id, b.id) && same(a.title, b.title) && same(a.detail, b.detail);
}

bool operator==(const HUDState::Card &a, const HUDState::Card &b)
{
    return a.id == b.id && same(a.promise, b.promise) && same(a.held, b.held);
}

bool operator==(const HUDState::Trouble &a, const HUDState::Trouble &b) { return same(a.text, b.text); }

bool HUDState::operator==(const HUDState &other) const
{
    return payload == other.payload;
}
