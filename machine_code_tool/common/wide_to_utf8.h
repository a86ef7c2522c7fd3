#pragma once

#include <string>

// Converts UTF-16 to UTF-8, unit by unit. A surrogate pair becomes one 4-byte code point. The
// conversion stops silently at the first malformed unit (a lone trail surrogate, or a lead
// surrogate not followed by a trail one) and returns the UTF-8 of everything before it.
std::string WideToUtf8(const std::u16string& text);
