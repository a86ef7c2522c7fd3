/*
 * Derives the UI language identifier from the locale variables governing messages.
 */
#include "platform/language.h"

#include "platform/locale_name.h"

int GetUiLanguageId()
{
    return LanguageIdFromLocaleName(MessagesLocaleName());
}
