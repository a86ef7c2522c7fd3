// The commands that speak to the mail relay or the credential store: request --send, check-relay,
// set-password and forget-password. Only they need the mail stack (Poco, OpenSSL, the Secret
// Service's libraries), which the program's other commands never use: on Linux they are a module
// of their own (machine-code-mail.so, platform/program_module.h), loaded when one of them runs, so
// that printing the machine code starts without those libraries; on Windows they are linked in.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

// The commands, each returning the program's exit status (cli/exit_codes.h), with their results
// on standard output and their messages on standard error. The build's settings
// (common/settings.h) are the program's.
struct MailCommands {
    // request --send: mails `request` with the reseller's name and the reply address in its
    // subject, as "Send" does, and says in `language` (TextCatalogue) whether it went.
    int (*sendRequest)(const std::u16string& request, const std::u16string& resellerName,
                       const std::string& replyAddress, int language);
    // check-relay, its arguments after the command.
    int (*checkRelay)(const std::vector<wxString>& arguments);
    // set-password: the password asked for on the terminal without echo, or one line of standard
    // input with --stdin, stored, then check-relay's check. forget-password: the stored password
    // removed, saying whether there was one.
    int (*setPassword)(const std::vector<wxString>& arguments);
    int (*forgetPassword)(const std::vector<wxString>& arguments);
};

// The commands as this build has them, for the program or for the module to hand out.
const MailCommands& BuiltInMailCommands();

// The commands, loaded on first use (Linux) or linked in (Windows); nullptr, with the reason in
// English in `failure`, when the module cannot be loaded.
const MailCommands* LoadMailCommands(std::string& failure);

// The module's entry point: extern "C" const MailCommands* MctMailEntryPoints(const char* version),
// which gives nullptr to a program of another version.
inline constexpr char kMailModuleEntry[] = "MctMailEntryPoints";
