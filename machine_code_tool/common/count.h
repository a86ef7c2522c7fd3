#pragma once

#include <string>

// The number of a count field, read the way wxString::ToLong(base 10) reads it: leading white
// space and one sign are accepted, then the decimal digits at the start of the text; whatever
// follows them is ignored. An empty text, a text with no leading number, or a number outside the
// signed 32-bit range reads as 0.
long ParseCount(const std::u16string& text);
