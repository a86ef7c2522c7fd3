// The user's interface language, as the system states it. One implementation file per OS
// (language_windows.cpp, language_linux.cpp); the build picks it. Needs neither a display nor a
// GUI toolkit: the command-line program asks it too.
#pragma once

// The user's default UI language as a Windows language identifier (2052 is Chinese as used in the
// People's Republic of China, 1033 English (United States), ...). Returns 1033 when the system
// tells nothing.
int GetUiLanguageId();
