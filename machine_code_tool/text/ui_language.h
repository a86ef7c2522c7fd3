#pragma once

// The interface language for a Windows UI language identifier: 0 (Simplified Chinese) for 2052,
// Chinese as used in the People's Republic of China, and 1 (English) for every other identifier,
// the other Chinese ones included.
int LanguageForUiLanguageId(int languageId);
