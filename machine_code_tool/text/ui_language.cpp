/*
 * Picks the interface language index from a Windows UI language identifier, with only 2052 giving
 * 0.
 */
#include "text/ui_language.h"

int LanguageForUiLanguageId(int languageId)
{
    return languageId == 2052 ? 0 : 1;
}
