#include "cli/mail_commands.h"

// Linked in: nothing to load.
const MailCommands* LoadMailCommands(std::string&)
{
    return &BuiltInMailCommands();
}
