/*
 * Takes the user's default UI language identifier directly from Windows.
 */
#include "platform/language.h"

#include <windows.h>

int GetUiLanguageId()
{
    return static_cast<int>(GetUserDefaultUILanguage());
}
