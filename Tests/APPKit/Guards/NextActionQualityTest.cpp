#include "APPKit/Guards/NextActionQuality.h"

#include <gtest/gtest.h>

TEST(NextActionQuality, IsUseful)
{
    const QString deckPromise = "send the client the deck by friday";
    const struct {
        const char16_t *action;
        QString promise;
        bool useful;
    } cases[] = {
        {u"", "", false},
        {u"  \n\t ", "", false},
        {u"Call them", "", false},                                        // 2 tokens
        {u"Call them today", "", true},                                   // 3 tokens
        {u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen",
         "", true},                                                       // 14 tokens
        {u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
         u"fifteen", "", false},                                          // 15 tokens
        {u"Consider sending the invoice", "", false},
        {u"Considering the quote first", "", false},
        {u"  Make sure the room is booked ", "", false},
        {u"Suggest a time for the call", "", false},
        {u"Suggestions go in the shared doc", "", true},                  // "suggest " needs the blank
        {u"Send the notes for clarity", "", false},
        {u"Draft it and agreement follows", "", false},
        {u"Email the client the deck", deckPromise, false},               // 3 of 4
        {u"Open the deck and export a PDF", deckPromise, true},           // 2 of 7
        {u"Book the meeting room for Tuesday", "book a room", true},      // 2 of 6
        {u"Book a room", "book a room", false},                           // 1.0
        {u"Book a Room now please ok ya mate", "book a room", true},      // 3 of 8
        {u"Room room room book a now", "book a room", false},             // 3 of 4 distinct
        {u"Pack the bags tonight", "...", true},                          // no promise tokens
        {u"Pay the caf\u00e9 bill", u"pay the cafe\u0301 bill"_qs, false}, // canonically equal
    };
    for (const auto &c : cases) {
        const QString action = QString::fromUtf16(c.action);
        EXPECT_EQ(NextActionQuality::isUseful(action, c.promise), c.useful) << action.toStdString();
    }
}
