#pragma once
// How pressing a card is: the board's groups, most pressing first. A card's
// group and lateness are computed by Card::urgency and Card::lateness.

#include <QList>
#include <QString>
#include <optional>

namespace Cards {

enum class CardUrgency : int {
    overdue = 0,
    today = 1,
    thisWeek = 2,
    later = 3,
    done = 4,
};

namespace Urgency {

// The five groups in order, `overdue` first.
const QList<CardUrgency> &allCases();
// The group of a raw value 0...4; absent for any other value.
std::optional<CardUrgency> fromRawValue(int rawValue);
inline int rawValue(CardUrgency urgency) { return int(urgency); }
// The section heading: "Overdue", "Today", "This week", "Later", "Done".
QString title(CardUrgency urgency);
// True for the two pressing groups, which the board draws in crayon.
bool wearsCrayon(CardUrgency urgency);

} // namespace Urgency

} // namespace Cards
