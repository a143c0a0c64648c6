#include "APPKit/Capture/StreamingTurns.h"
#include "APPKit/Capture/TranscriptEvent.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using Capture::StreamingTurns;
using Capture::TranscriptEvent;

TEST(StreamingTurns, AssemblesTurnsInOrderAndReplacesFormattedText)
{
    StreamingTurns turns;
    EXPECT_EQ(turns.transcript(), "");
    EXPECT_EQ(turns.receive(2, "c"), "c");
    EXPECT_EQ(turns.receive(0, "a"), "a c");
    EXPECT_EQ(turns.receive(1, "b"), "a b c");
    EXPECT_EQ(turns.receive(1, "B."), "a B. c"); // replaced, not appended
    EXPECT_EQ(turns.receive(1, ""), "a B. c");   // empty keeps the old text
    EXPECT_EQ(turns.receive(7, ""), "a B. c");   // empty for a new turn still answers
    EXPECT_EQ(turns.highestOrder(), 7);
    EXPECT_EQ(turns.turns().size(), 3u);
    EXPECT_EQ(turns.receive(4, " x "), "a B. c  x "); // no trimming, one space between
}

TEST(StreamingTurns, ResetMakesEverySeenTurnStale)
{
    StreamingTurns turns;
    turns.reset();
    EXPECT_EQ(turns.minimumOrder(), 0);
    turns.receive(0, "a");
    turns.receive(1, "b");
    for (int order = 2; order <= 5; ++order)
        turns.receive(order, "");
    turns.reset();
    EXPECT_EQ(turns.minimumOrder(), 6);
    const StreamingTurns before = turns;
    EXPECT_EQ(turns.receive(5, "late"), std::nullopt);
    EXPECT_EQ(turns, before); // not even the highest order moved
    EXPECT_EQ(turns.receive(6, "new"), "new");

    turns.discardLast();
    EXPECT_EQ(turns.transcript(), "");
    turns.discardLast(); // nothing left: no effect
    turns.receive(8, "x");
    turns.receive(9, "y");
    turns.discardLast();
    EXPECT_EQ(turns.transcript(), "x");

    // A turn order at the integer maximum: the next reset still moves forward.
    StreamingTurns top;
    top.receive(std::numeric_limits<int>::max(), "last");
    top.reset();
    EXPECT_GT(top.minimumOrder(), std::numeric_limits<int>::max());
    EXPECT_EQ(top.receive(std::numeric_limits<int>::max(), "again"), std::nullopt);
}

TEST(TranscriptEvent, ComparesCaseAndExactText)
{
    EXPECT_NE(TranscriptEvent::final("hi"), TranscriptEvent::partial("hi"));
    EXPECT_EQ(TranscriptEvent::degraded("stream send failed"), TranscriptEvent::degraded("stream send failed"));
    EXPECT_NE(TranscriptEvent::partial(QString::fromUtf8("\xC3\xA9")), TranscriptEvent::partial(QStringLiteral("e\u0301")));
}

} // namespace
