// Reading numbers out of settings text, the two ways the program does it.
#pragma once

#include <string>
#include <string_view>

// The number at the start of the text (blanks skipped, digits with an
// optional sign and decimal part); 0 when there is none. Never fails.
double Val(std::string_view text);

// The whole text read as a number, blanks around it allowed; raises
// forms::Error when the text is not a number ("", "abc", "12abc").
double NumberFromText(std::string_view text);

// A number as plain decimal digits ("1000", "-5").
std::string DecimalText(long value);

// A number as the dialogs show it: whole numbers as plain digits ("1000"),
// others with their fraction ("12.5").
std::string NumberText(double value);

// x \ 2: the operand rounded to a whole number (half to even), the quotient
// truncated towards zero.
long HalfOf(double x);
