// The mail module of the command-line program on Linux (machine-code-mail.so): the relay's and
// the credential store's commands with the mail stack they bring, which the program loads only
// when one of them runs (cli/mail_commands.h). The build's settings are left undefined here: the
// program exports its own (mail_module_settings.list), so that each of the build's programs finds
// its settings in the one module.
#include <cstring>

#include "cli/mail_commands.h"

extern "C" __attribute__((visibility("default"))) const MailCommands* MctMailEntryPoints(const char* version)
{
    return std::strcmp(version, MCT_VERSION) == 0 ? &BuiltInMailCommands() : nullptr;
}
