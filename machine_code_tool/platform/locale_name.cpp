/*
 * Maps the first set messages locale variable to a Windows language identifier, matching four
 * Chinese regions and defaulting to English.
 */
#include "platform/locale_name.h"

#include <cstdlib>

int LanguageIdFromLocaleName(const std::string& name)
{
    // Only language and territory decide; the codeset (".UTF-8") and modifier ("@...") do not.
    const std::string base = name.substr(0, name.find_first_of(".@"));
    if (base == "zh_CN")
        return 2052;
    if (base == "zh_TW")
        return 1028;
    if (base == "zh_HK")
        return 3076;
    if (base == "zh_SG")
        return 4100;
    return 1033;
}

std::string MessagesLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return std::string();
}
