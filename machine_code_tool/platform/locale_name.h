#pragma once

#include <string>

// Maps a POSIX locale name ("zh_CN.UTF-8", "zh_TW", "en_US@euro", "C", ...) to the Windows
// language identifier of the same language and region: zh_CN 2052, zh_TW 1028, zh_HK 3076,
// zh_SG 4100; everything else, an empty name included, 1033.
int LanguageIdFromLocaleName(const std::string& name);

// The locale name that decides the language of messages: LC_ALL, else LC_MESSAGES, else LANG,
// the first that is set and not empty; empty when none is.
std::string MessagesLocaleName();
