/*
 * Loads the mail commands from their module on first use and keeps the pointer, so later calls
 * skip loading. A module that refuses this program's version yields nullptr with a reason, and the
 * next call tries again.
 */
#include "cli/mail_commands.h"

#include "platform/program_module.h"

const MailCommands* LoadMailCommands(std::string& failure)
{
    static const MailCommands* loaded = nullptr;
    if (loaded)
        return loaded;
    using Entry = const MailCommands* (*)(const char* version);
    const auto entry = reinterpret_cast<Entry>(LoadProgramModuleEntry(MCT_MAIL_MODULE, kMailModuleEntry, failure));
    if (!entry)
        return nullptr;
    loaded = entry(MCT_VERSION);
    if (!loaded)
        failure = std::string(MCT_MAIL_MODULE) + " is not of version " + MCT_VERSION + " (a module of another build?)";
    return loaded;
}
