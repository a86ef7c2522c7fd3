#pragma once

#include <string>

// Converts UTF-16 to UTF-8, unit by unit. A surrogate pair becomes one 4-byte code point. The
// conversion stops silently at the first malformed unit (a lone trail surrogate, or a lead
// surrogate not followed by a trail one) and returns the UTF-8 of everything before it.
std::string WideToUtf8(const std::u16string& text);

// The same conversion, except that each malformed unit becomes U+REPLACEMENT CHARACTER (EF BF BD)
// and the conversion goes on after it, so nothing after a malformed unit is lost. A lead
// surrogate followed by anything but a trail surrogate is one malformed unit; the unit after it
// is converted on its own.
std::string WideToUtf8Replacing(const std::u16string& text);

// The index of the first malformed unit of `text` (where WideToUtf8 stops): a lone trail
// surrogate, or a lead surrogate not followed by a trail one; std::u16string::npos when there is
// none. UTF-16 from outside (a Windows command line) is checked with it before it is taken as text.
std::size_t FindLoneSurrogate(const std::u16string& text);
