#pragma once
// Merges the numbered turns of a streaming transcription into one running
// transcript: each turn's latest text, in turn order, joined by one space.
// A reset starts a new utterance on the same stream and makes every turn seen
// so far stale.

#include <QString>
#include <map>
#include <optional>

namespace Capture {

class StreamingTurns {
public:
    // The transcript after the update, or nothing when `order` is stale.
    // An empty text raises the highest order but stores nothing.
    std::optional<QString> receive(int order, const QString &text);
    QString transcript() const;
    void reset();
    void discardLast();

    const std::map<int, QString> &turns() const { return m_turns; }
    int highestOrder() const { return m_highestOrder; }
    // The lowest order still accepted. Kept wider than `int` so that a reset
    // after the highest possible order cannot overflow.
    long long minimumOrder() const { return m_minimumOrder; }

    bool operator==(const StreamingTurns &) const = default;

private:
    std::map<int, QString> m_turns;
    int m_highestOrder = -1;
    long long m_minimumOrder = 0;
};

} // namespace Capture
