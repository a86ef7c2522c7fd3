// From the user's locale to the window's language.
#include <cstdlib>

#include <gtest/gtest.h>

#include "text/ui_language.h"
#include "platform/locale_name.h"

namespace {

// Each locale is mapped twice: to a language id, and through that id to the window's language,
// where 0 is Chinese and 1 is English.
TEST(UiLanguage, OnlyChineseAsUsedInThePrcGivesAChineseWindow)
{
    const struct {
        const char* locale;
        int languageId;
        int language;  // 0 Chinese, 1 English
    } cases[] = {
        {"zh_CN.UTF-8", 2052, 0},
        {"zh_CN", 2052, 0},
        {"zh_CN.GB18030", 2052, 0},
        {"zh_TW.UTF-8", 1028, 1},
        {"zh_HK.UTF-8", 3076, 1},
        {"zh_SG.UTF-8", 4100, 1},
        {"zh", 1033, 1},  // no territory: not identifiable as the PRC variant
        {"en_US.UTF-8", 1033, 1},
        {"de_DE@euro", 1033, 1},
        {"C", 1033, 1},
        {"", 1033, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageIdFromLocaleName(c.locale), c.languageId) << c.locale;
        // Feeds in the mapping's own result rather than c.languageId, so the chain is checked as a
        // whole.
        EXPECT_EQ(LanguageForUiLanguageId(LanguageIdFromLocaleName(c.locale)), c.language) << c.locale;
    }
}

TEST(UiLanguage, MessagesLocaleFollowsThePosixPrecedence)
{
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
    // With all three set, LC_ALL wins over LC_MESSAGES, which wins over LANG.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(MessagesLocaleName(), "zh_CN.UTF-8");
    setenv("LC_ALL", "", 1);  // set but empty counts as unset
    EXPECT_EQ(MessagesLocaleName(), "zh_TW.UTF-8");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(MessagesLocaleName(), "en_US.UTF-8");
    // Once all three are unset, the name is empty.
    unsetenv("LANG");
    unsetenv("LC_ALL");
    EXPECT_EQ(MessagesLocaleName(), "");
}

}  // namespace
