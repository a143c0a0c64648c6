#include "APPKit/Reply/ReplyGenerationOutcome.h"

#include <array>

namespace Reply {

namespace {

struct AbstentionName {
    ReplyAbstention reason;
    const char16_t *text;
};

constexpr std::array<AbstentionName, 7> abstentionNames{{
    {ReplyAbstention::unsupportedSurface, u"unsupportedSurface"},
    {ReplyAbstention::incompleteContext, u"incompleteContext"},
    {ReplyAbstention::userIntentRequired, u"userIntentRequired"},
    {ReplyAbstention::noReplyNeeded, u"noReplyNeeded"},
    {ReplyAbstention::calendarUnavailable, u"calendarUnavailable"},
    {ReplyAbstention::modelUnavailable, u"modelUnavailable"},
    {ReplyAbstention::unsafe, u"unsafe"},
}};

} // namespace

QString rawValue(ReplyAbstention reason)
{
    for (const auto &name : abstentionNames)
        if (name.reason == reason)
            return QString::fromUtf16(name.text);
    return QString();
}

template <>
std::optional<ReplyAbstention> fromRawValue<ReplyAbstention>(const QString &raw)
{
    for (const auto &name : abstentionNames)
        if (raw == QString::fromUtf16(name.text))
            return name.reason;
    return std::nullopt;
}

bool operator==(const ReplyGenerationOutcome::Suggestion &a, const ReplyGenerationOutcome::Suggestion &b)
{
    return Support::Text::canonicallyEqual(a.text, b.text) && canonicallyEqual(a.usedEvidenceIDs, b.usedEvidenceIDs)
        && canonicallyEqual(a.usedFactIDs, b.usedFactIDs);
}

ReplyGenerationOutcome ReplyGenerationOutcome::suggestion(QString text, QStringList usedEvidenceIDs,
                                                          QStringList usedFactIDs)
{
    return {Suggestion{std::move(text), std::move(usedEvidenceIDs), std::move(usedFactIDs)}};
}

ReplyGenerationOutcome ReplyGenerationOutcome::abstain(ReplyAbstention reason)
{
    return {Abstain{reason}};
}

std::optional<ReplyAbstention> ReplyGenerationOutcome::abstention() const
{
    if (const auto *a = std::get_if<Abstain>(&value))
        return a->reason;
    return std::nullopt;
}

} // namespace Reply
