#include "APPKit/Capture/StreamingTurns.h"

#include <algorithm>

namespace Capture {

std::optional<QString> StreamingTurns::receive(int order, const QString &text)
{
    if (order < m_minimumOrder)
        return std::nullopt;
    m_highestOrder = std::max(m_highestOrder, order);
    if (!text.isEmpty())
        m_turns[order] = text;
    return transcript();
}

QString StreamingTurns::transcript() const
{
    QString result;
    bool first = true;
    for (const auto &[order, text] : m_turns) {
        if (!first)
            result += QLatin1Char(' ');
        result += text;
        first = false;
    }
    return result;
}

void StreamingTurns::reset()
{
    m_minimumOrder = static_cast<long long>(m_highestOrder) + 1;
    m_turns.clear();
}

void StreamingTurns::discardLast()
{
    if (!m_turns.empty())
        m_turns.erase(std::prev(m_turns.end()));
}

} // namespace Capture
