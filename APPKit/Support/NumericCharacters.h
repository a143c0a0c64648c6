#pragma once
// Number characters: characters that carry a Unicode numeric value (digits of
// any script, fractions, circled and Roman numerals, numeric ideographs). This
// is wider than the general category N of Text::isNumber.

#include <QString>

namespace Support::Text {

// The scalar has a numeric type other than none.
bool hasNumericValue(char32_t c);

// A character (one grapheme cluster) is a number character when its first
// scalar has a numeric value. An empty text is none.
bool isNumberCharacter(const QString &grapheme);

// Every character of the text is a number character, ignoring any character
// listed in `alsoAllowed` (compared as whole characters), and at least one is a
// number. An empty text gives false.
bool consistsOfNumbers(const QString &text, const QString &alsoAllowed = {});

} // namespace Support::Text
