#include "cli/mail_commands.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "cli/exit_codes.h"
#include "cli/relay_report.h"
#include "common/settings.h"
#include "mail/relay_settings.h"
#include "mail/request_mail.h"
#include "mail/secret_buffer.h"
#include "mail/smtp_password.h"
#include "platform/console.h"
#include "platform/credential_store.h"
#include "text/text_catalogue.h"

namespace {

// The longest password taken: far beyond what a relay's account has, and the bound of the one
// buffer that holds what is typed.
constexpr std::size_t kLongestPassword = 1024;

// Long enough for a Secret Service started on the bus by activation.
constexpr std::chrono::seconds kStoreBound{5};

void Tell(const std::string& message)
{
    WriteStandardError("machine-code: " + message + "\n");
}

// Writes a result; says on standard error when standard output cannot take it.
bool Print(const std::string& text)
{
    if (WriteStandardOutput(text))
        return true;
    Tell("cannot write to standard output: " + StandardStreamError());
    return false;
}

// Whether the store answers; says why not when it does not.
bool StoreAnswers(const CredentialKey& key)
{
    if (CredentialStoreAnswers(kStoreBound))
        return true;
    Tell(
        "the credential store cannot be reached: no Secret Service answers on the session bus (a desktop "
        "session's keyring: GNOME Keyring, KWallet or KeePassXC); not changed: " +
        DescribeCredentialLocation(key));
    return false;
}

// Overwrites a fixed buffer when it goes out of scope, however the scope is left.
class WipedLine {
public:
    WipedLine() = default;
    ~WipedLine() { WipeBytes(m_bytes.data(), m_bytes.size()); }
    WipedLine(const WipedLine&) = delete;
    WipedLine& operator=(const WipedLine&) = delete;

    char* Data() { return m_bytes.data(); }
    std::size_t Capacity() const { return m_bytes.size(); }

private:
    std::array<char, kLongestPassword> m_bytes{};
};

int SendRequest(const std::u16string& request, const std::u16string& resellerName, const std::string& replyAddress,
                int language)
{
    const TextCatalogue texts(language);
    SessionReport report;
    const int result = SendRequestMail(request, resellerName, replyAddress, report);
    WriteStandardError((result == 0 ? texts.RequestSent() : texts.SendError()).utf8_string() + "\n");
    if (result == 0)
        return kExitSuccess;
    // The window's message, then what it does not say.
    Tell(DescribeSessionFailure(report.outcome));
    const std::string advice = AdviseOnRefusal(report.outcome);
    if (!advice.empty())
        WriteStandardError("machine-code: " + advice);
    return ExitStatusOfFailure(report.outcome, kExitDeliveryFailed);
}

// The window's probe with the build's settings, each step printed as it happens.
int RunRelayCheck()
{
    const RelaySettings relay = GetConfiguredRelaySettings();
    bool written = Print(DescribeRelayCheck(relay, settings::SmtpTls));
    const auto start = std::chrono::steady_clock::now();
    SessionReport report;
    report.observe = [&](const SessionEvent& event) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        written = written && Print(FormatSessionEvent(event, elapsed));
    };
    const int result = ProbeMailServer(report);
    written = written && Print(AdviseOnRefusal(report.outcome) + DescribeSendButton(report.outcome));
    if (result != 0)
        return ExitStatusOfFailure(report.outcome, kExitRelayCheckFailed);
    return written ? kExitSuccess : kExitOutputFailed;
}

int CheckRelay(const std::vector<wxString>& arguments)
{
    if (!arguments.empty()) {
        Tell("check-relay takes no arguments");
        return kExitUsage;
    }
    return RunRelayCheck();
}

// Asks for the password on the terminal without echo, or reads one line of standard input with
// --stdin; stores it; then runs check-relay's check and returns its status, one status for any
// failed check, whatever its kind. The status of a password that could not be stored is
// kExitPasswordNotStored.
int SetPassword(const std::vector<wxString>& arguments)
{
    bool fromStandardInput = false;
    for (const wxString& argument : arguments) {
        if (argument != "--stdin") {
            Tell("set-password takes only --stdin (see machine-code --help)");
            return kExitUsage;
        }
        fromStandardInput = true;
    }
    const RelaySettings relay = GetConfiguredRelaySettings();
    const CredentialKey key = CredentialKeyFor(relay);
    if (!StoreAnswers(key))
        return kExitPasswordNotStored;

    std::unique_ptr<SecretBuffer> password;
    {
        WipedLine line;
        std::size_t size = 0;
        std::string reason;
        const std::string prompt =
            "Relay password for " + key.user + " on " + key.host + ":" + std::to_string(key.port) + " (not shown): ";
        switch (ReadSecretLine(!fromStandardInput, prompt, line.Data(), line.Capacity(), size, reason)) {
        case SecretLine::Read: break;
        case SecretLine::Ended: Tell("no password given; nothing stored"); return kExitPasswordNotStored;
        case SecretLine::TooLong:
            Tell("the password is longer than " + std::to_string(kLongestPassword) + " bytes; nothing stored");
            return kExitPasswordNotStored;
        case SecretLine::Unavailable:
            Tell("cannot read the password: " + reason + "; nothing stored");
            return kExitPasswordNotStored;
        }
        if (size == 0) {
            Tell("the password is empty; nothing stored");
            return kExitPasswordNotStored;
        }
        password = std::make_unique<SecretBuffer>(size);
        password->Append(line.Data(), size);
    }
    std::string reason;
    if (!StorePassword(key, password->Data(), password->Size(), reason)) {
        Tell("cannot store the password in " + DescribeCredentialLocation(key) + ": " + reason);
        return kExitPasswordNotStored;
    }
    password.reset();
    const bool written = Print("Stored the relay password in " + DescribeCredentialLocation(key) + ".\n");
    // The check below is of the stored password; the window too would take the variable first.
    if (ReadSecretVariable(settings::SmtpPasswordVariable, [](const unsigned char*, std::size_t, SecretEncoding) {})) {
        Tell(std::string("note: the environment variable ") + settings::SmtpPasswordVariable +
             " is set here, and wins over the stored password wherever it is set; the check below leaves it out");
        ForgetSecretVariable(settings::SmtpPasswordVariable);
    }
    const int checked = RunRelayCheck();
    if (checked == kExitSuccess)
        return written ? kExitSuccess : kExitOutputFailed;
    return checked == kExitOutputFailed ? checked : kExitRelayCheckFailed;
}

// Removes the stored password, and says whether there was one.
int ForgetPassword(const std::vector<wxString>& arguments)
{
    if (!arguments.empty()) {
        Tell("forget-password takes no arguments");
        return kExitUsage;
    }
    const CredentialKey key = CredentialKeyFor(GetConfiguredRelaySettings());
    if (!StoreAnswers(key))
        return kExitPasswordNotStored;
    std::string reason;
    switch (RemoveStoredPassword(key, reason)) {
    case RemovalResult::Removed:
        return Print("Removed the relay password from " + DescribeCredentialLocation(key) + ".\n") ? kExitSuccess
                                                                                                   : kExitOutputFailed;
    case RemovalResult::NothingStored:
        return Print("No relay password was stored in " + DescribeCredentialLocation(key) + ".\n") ? kExitSuccess
                                                                                                   : kExitOutputFailed;
    case RemovalResult::Failed: break;
    }
    Tell("cannot remove the password from " + DescribeCredentialLocation(key) + ": " + reason);
    return kExitPasswordNotStored;
}

}  // namespace

const MailCommands& BuiltInMailCommands()
{
    static const MailCommands commands{SendRequest, CheckRelay, SetPassword, ForgetPassword};
    return commands;
}
