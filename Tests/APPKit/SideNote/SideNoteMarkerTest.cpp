#include "APPKit/SideNote/SideNoteMarker.h"

#include <gtest/gtest.h>

TEST(SideNoteMarker, MatchesAndStrips)
{
    const struct {
        const char16_t *text;
        bool matches;
        const char16_t *stripped; // nullptr: unchanged
    } cases[] = {
        {u"Side note: the venue changed", true, u"the venue changed"},
        {u"SIDENOTE \u2014 bring snacks", true, u"bring snacks"},
        {u"\u2014 side note, the deck is late", true, u"the deck is late"},
        {u"\nSide note: call", true, u"call"},
        {u"Side note:\n\nCall back", true, u"Call back"},
        {u"Side note: call back\n", true, u"call back\n"},
        {u"side  note \u2013 \t x\t", true, u"x"},
        {u"Side note", true, u""},
        {u"Side notes are fine", false, nullptr},
        {u"Aside note", false, nullptr},
        {u"side-note: x", false, nullptr},
        {u"My side note", false, nullptr},
        {u"", false, nullptr},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SideNoteMarker::matches(text), c.matches);
        EXPECT_EQ(SideNoteMarker::strip(text), c.stripped ? QString::fromUtf16(c.stripped) : text);
    }
}
