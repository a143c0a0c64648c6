#pragma once
// What the evidence overview shows, as pure functions of the board's cards
// (board order: open before closed, newest last event first), the moment
// and the calendar. Each evaluation takes the moment once and each card's
// urgency once, so a sort never sees a card change its group half-way.

#include "APPKit/Cards/Card.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace Vedizuvizor {

struct SourceGroup {
    QString name;
    QList<Cards::CardSource> sources; // board order; the group's count
};

// Open cards with a source, most urgent first, then the latest last event;
// ties keep board order.
QList<Cards::Card> sourcedOpen(const QList<Cards::Card> &cards, const QDateTime &now, const Support::Calendar &calendar);
// Closed cards with a source, board order.
QList<Cards::Card> resolved(const QList<Cards::Card> &cards);
// Open cards without a source, board order.
QList<Cards::Card> needsSource(const QList<Cards::Card> &cards);
// Every card's source by service (its brand's name, else its application
// name as stored), largest group first, equal counts by name.
QList<SourceGroup> sourceGroups(const QList<Cards::Card> &cards);
QString groupName(const Cards::CardSource &source);

// "1 open commitment has no inspectable source." / "n open commitments have …".
QString needsSourceSentence(qsizetype count);

struct Lists {
    bool hasCards = false;
    QList<Cards::Card> sourcedOpen;
    QList<Cards::Card> resolved;
    QList<Cards::Card> needsSource;
    QList<SourceGroup> sourceGroups;
};
Lists evaluate(const QList<Cards::Card> &cards, const QDateTime &now, const Support::Calendar &calendar);

} // namespace Vedizuvizor
