#pragma once
// The card operations the Cards page and its detail pane call: one narrow
// table, filled by whoever owns the cards (the central model in the
// application, recorders in tests). Every entry takes the card's id and does
// nothing when the board has no such card.

#include "APPKit/Cards/CardHandoff.h"
#include "APPKit/Cards/DueDate.h"
#include "Sources/Board/BoardList.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

struct CardOperations {
    // Selects the card's pane and records how it was opened.
    std::function<void(const QUuid &card, BoardList::OpenVia via)> open;
    std::function<void(const QUuid &card)> close;
    std::function<void(const QUuid &card)> reopen;
    std::function<void(const QUuid &card)> rubOut;
    // Hands the card's brief to the target; whether it got there. A caller
    // that drops the task lets it run to its end.
    std::function<QCoro::Task<bool>(QUuid card, Cards::CardHandoff::Target target)> handOff;
    // The brief a hand-off of the card sends.
    std::function<std::optional<QString>(const QUuid &card)> markdown;
    std::function<void(const QString &text)> copyDictation;
    std::function<void(const std::optional<QString> &text, const QUuid &card)> setNextAction;
    std::function<void(const std::optional<Cards::DueDate> &due, const QUuid &card)> setDue;
    std::function<void(const QUuid &card)> retryCalendarHold;
    // The calendar's last hold failure when it names the card.
    std::function<std::optional<QString>(const QUuid &card)> holdFailure;
    std::function<void(const QUuid &card)> openSource;
};
