#include "APPKit/Guards/CrayonVerb.h"

#include <gtest/gtest.h>

TEST(CrayonVerb, CommandOpeners)
{
    const struct {
        const char16_t *text;
        bool command;
    } cases[] = {
        {u"Crayon in, lunch with the design team Friday at noon", true},
        {u"CHUCK IT IN: call the plumber", true},
        {u"crayon it in buy milk", true},
        {u"chuck in the bins", true},
        {u"Crayonin tomorrow 9am dentist", true},
        {u"crayoning the fence", true},       // third opener, rest "g the fence"
        {u"crayon into town", true},
        {u"  crayon in\tcall Sam  ", true},
        {u"crayon in", false},
        {u"crayon in.", false},
        {u"Crayon it in!", false},
        {u"crayon in   .", false},
        {u"crayon in\n", false},
        {u"crayon in\u00a0\u00a0", false},   // no-break spaces are blanks
        {u"... crayon in buy milk", false},   // trimmed before the stops go
        {u"Please crayon in dinner", false},
        {u"", false},
        {u"   ", false},
        {u"chuck", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto command = CrayonVerb::command(text);
        EXPECT_EQ(command.has_value(), c.command) << text.toStdString();
        if (command) {
            EXPECT_EQ(command->utterance, text); // untouched, opener and case included
        }
    }
}
