/*
 * Dispatches the `machine-code` command line. RunProgram chooses the command from the first
 * argument and hands the rest to Explain, Request or RunReadRequest, or to the mail module's
 * commands through LoadMailCommands; with no argument it prints the machine code. Each path
 * returns an exit status from cli/exit_codes.h, writes results with Print and messages with Tell,
 * and turns a failed write into kExitOutputFailed. Request composes the licence request from the
 * same checks the window uses, then sends it to each chosen output in a fixed order, stopping at
 * the first failure.
 */
#include "cli/program.h"

#include <string>

#include "cli/exit_codes.h"
#include "cli/explain_report.h"
#include "cli/mail_commands.h"
#include "cli/qr_code.h"
#include "cli/read_request.h"
#include "cli/request_options.h"
#include "common/byte_text.h"
#include "common/settings.h"
#include "common/wide_to_utf8.h"
#include "common/wx_utf16.h"
#include "machine_id/machine_code.h"
#include "machine_id/machine_explanation.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/hardware.h"
#include "platform/language.h"
#include "request/reply_address.h"
#include "text/text_catalogue.h"
#include "text/ui_language.h"

namespace {

// The build's identity, for support to tell builds apart: its version and the settings that
// decide where requests go.
std::string VersionText()
{
    // The in-house CA's certificates are compiled in; the file they came from is not the build's.
    const std::string trust = settings::SmtpCaCertificateCount > 0
                                  ? std::to_string(settings::SmtpCaCertificateCount) +
                                        " built in (MCT_SMTP_CA_FILE), in place of the system's trust store"
                                  : std::string("the system's trust store");
    // One line each for version, relay, mailbox and certificate source, so the output of two
    // builds can be compared line by line.
    return std::string("machine-code ") + MCT_VERSION + "\n" + "relay " + settings::SmtpHost + " port " +
           std::to_string(settings::SmtpPort) + ", TLS " + settings::SmtpTls + "\n" + "mailbox " +
           settings::LicensingMailbox + ", requests to " + settings::RequestMailbox + "\n" +
           "certificate authorities: " + trust + "\n";
}

// HelpText assembles the help from this text, then the request options from
// DescribeRequestOptions, kRequestActions, one line per feature, and kExitStatuses. This text
// therefore ends by introducing the options that follow it.
const char kUsage[] =
    "Usage: machine-code [COMMAND] [OPTION]...\n"
    "The machine code of this computer, and licence requests for Quorvane Tolvarin and Quorvane\n"
    "Meskaron, without the window of machine-code-tool.\n"
    "\n"
    "Commands:\n"
    "  (none)                  print this computer's machine code, as the window shows it\n"
    "  explain                 show what this computer's machine code is made of\n"
    "  explain CODE [CODE2]    show the fields of a machine code; with two, which of them differ\n"
    "  request OPTION...       compose the licence request that the window composes from the same\n"
    "                          values, and print it (or --output, --copy, --qr, --send)\n"
    "  read-request [--json | --csv] [FILE...]\n"
    "                          find the request in each FILE (a mail as delivered, quoted in a\n"
    "                          reply, forwarded inline or attached, HTML; an mbox; a Maildir; or\n"
    "                          its text; standard input without FILE) and print the form file of\n"
    "                          its values, from which request --form composes the same text;\n"
    "                          --json: as JSON (JSON Lines for many), with the machine code's\n"
    "                          fields, the mail's Reply-To, Date, Message-ID and Subject, where\n"
    "                          the request was found and what was repaired; --csv: a row each,\n"
    "                          for a spreadsheet\n"
    "  check-relay             run the mail relay check that the window runs when it opens, and\n"
    "                          print each step with its time and the relay's replies, then\n"
    "                          whether the window enables \"Send\", and why not\n"
    "  set-password [--stdin]  store the relay password where the window and check-relay find it\n"
    "                          (the system's credential store), asked for on the terminal and not\n"
    "                          shown, or one line of standard input with --stdin; then check-relay\n"
    "  forget-password         remove the stored relay password, and say whether there was one\n"
    "  --help                  print this help\n"
    "  --version               print the build's identity: version, relay, TLS, mailbox and\n"
    "                          certificate authorities\n"
    "\n"
    "The request's values (\"--name value\" or \"--name=value\"):\n";

const char kRequestActions[] =
    "  --form FILE             read values from FILE, lines \"name = value\" under the names above\n"
    "                          without \"--\" (\"#\" starts a comment); options given here win\n"
    "  --lang zh|en            the language of the messages (default: the user's; the request is\n"
    "                          always Simplified Chinese)\n"
    "  --output FILE           write the request to FILE (UTF-8, line feeds) instead of printing it\n"
    "  --copy                  put the request on the clipboard (needs a desktop)\n"
    "  --qr                    draw the request as a QR code to scan with a phone (it must fit into\n"
    "                          the terminal: the program says when it does not)\n"
    "  --qr-png FILE           write the QR code as a PNG picture to FILE, to show or print\n"
    "  --send                  mail the request to the vendor, as \"Send\" does (the relay password\n"
    "                          comes from the environment variable MACHINE_CODE_TOOL_SMTP_PASSWORD,\n"
    "                          or from the system's credential store)\n"
    "\n"
    "Feature names (English or Chinese; * = checked in a new window):\n";

const char kExitStatuses[] =
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  the result could not be written, copied or drawn\n"
    "  2  usage: an unknown command, option or form file key, a value an option does not take, a\n"
    "     value with a control character, a form file that cannot be read or is larger than\n"
    "     64 KB, a form file or an argument that is not UTF-8, a text that is not a machine code\n"
    "  3  a required value is missing: licensee, reseller, version, features, or the reply\n"
    "     address for --send; or a count is larger than 2147483647\n"
    "  4  --send: the request could not be delivered\n"
    "  5  check-relay: the window would disable \"Send\"; set-password: stored, but the check failed\n"
    "     (the password stays stored)\n"
    "  6  set-password, forget-password: the credential store was not changed (it cannot be\n"
    "     reached, it is locked or its prompt was dismissed, no password was given)\n"
    "  7  read-request: not a licence request, or a line that does not fit the composition (a\n"
    "     field twice, a line it never writes, a count that is not digits, a control character,\n"
    "     bytes that are not UTF-8), two different requests, or a mail that cannot be decoded or\n"
    "     has two Reply-To, Content-Type or Content-Transfer-Encoding fields; of many mails, in\n"
    "     one or more (each named)\n"
    "  --send and check-relay, in place of 4 and 5, by the kind of failure:\n"
    "  65  the relay refused the message\n"
    "  69  the relay was not reached (no address, no connection, the session refused in its\n"
    "      greeting or broken off)\n"
    "  74  no TLS session with the relay, or its certificate refused\n"
    "  75  the session's time bound ran out\n"
    "  77  the relay refused the login, or offers none\n";

// Converts the wxString to a UTF-8 std::string.
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

void Tell(const wxString& message)
{
    WriteStandardError(Utf8(message) + "\n");
}

// Prefixes the program's name and returns the usage status, so callers can `return
// UsageError(...)` in one step.
int UsageError(const wxString& message)
{
    Tell("machine-code: " + message);
    return kExitUsage;
}

// Writes a result to standard output; when it cannot (closed, a full disk, the reader gone), says
// so on standard error, since the result went nowhere.
bool Print(const std::string& utf8)
{
    if (WriteStandardOutput(utf8))
        return true;
    WriteStandardError("machine-code: cannot write to standard output: " + StandardStreamError() + "\n");
    return false;
}

std::string HelpText()
{
    // On each feature line, "  * " marks a feature checked by default. The English label is padded
    // to 28 columns and followed by the Chinese one. Each label is a member function pointer
    // called on both catalogues, built with languages 0 and 1.
    std::string out = kUsage + DescribeRequestOptions() + kRequestActions;
    const TextCatalogue chinese(0), english(1);
    for (const Feature& feature : FeatureTable()) {
        std::string line = std::string(feature.onByDefault ? "  * " : "    ") + Utf8((english.*feature.label)());
        line.resize(std::max<std::size_t>(line.size() + 1, 28), ' ');
        out += line + Utf8((chinese.*feature.label)()) + "\n";
    }
    return out + kExitStatuses;
}

// The firmware warning goes to standard error, so standard output holds only the code. The code is
// printed anyway, and the status depends only on whether writing it succeeded.
int PrintMachineCode()
{
    const std::u16string code = GetMachineCode();
    const std::string denied = FirmwareTableDeniedPath();
    if (!denied.empty())
        WriteStandardError("machine-code: the firmware table (" + denied +
                           ") is readable by root only: without its "
                           "serial number this code differs from the one root gets on this computer (sudo "
                           "machine-code); machine-code explain shows the fields\n");
    // Copies each UTF-16 unit of the code into one byte and adds a line feed.
    return Print(std::string(code.begin(), code.end()) + "\n") ? kExitSuccess : kExitOutputFailed;
}

int Explain(const std::vector<wxString>& codes)
{
    // More than two codes is a usage error; none means this computer, one means decode it, two
    // means compare them.
    if (codes.size() > 2)
        return UsageError("explain takes at most two codes");
    // With no code given, the report is built from this computer's current material, with the
    // unreadable table's path, if any, for the explanation.
    if (codes.empty())
        return Print(ReportMachine(ExplainMachine(ReadMachineMaterial()), FirmwareTableDeniedPath()))
                   ? kExitSuccess
                   : kExitOutputFailed;
    std::vector<DecodedMachineCode> decoded;
    std::vector<std::string> texts;
    // Stops at the first text that does not decode, so the error names that text. The UTF-8 texts
    // are kept so the report can show each code as given.
    for (const wxString& code : codes) {
        texts.push_back(Utf8(code));
        decoded.push_back(DecodeMachineCode(texts.back()));
        if (!decoded.back().m_valid)
            return UsageError("not a machine code: \"" + wxString::FromUTF8(Printable(texts.back())) +
                              "\" (standard Base64 of three fields separated by \"|\")");
    }
    // One code gives its fields; two give both reports and their differences.
    const std::string report = decoded.size() == 1 ? ReportCode(texts[0], decoded[0])
                                                   : ReportCodeComparison(texts[0], decoded[0], texts[1], decoded[1]);
    return Print(report) ? kExitSuccess : kExitOutputFailed;
}

// A form file is a few KB; this bounds what a wrong path (a device, a large file) can take.
constexpr std::size_t kFormFileLimit = std::size_t{64} * 1024;

// When reading fails and the bytes left behind are over the limit, the reason becomes a plain size
// message. Any other failure keeps the reason ReadBoundedFile gave.
bool ReadFormFile(const wxString& path, std::string& bytes, std::string& reason)
{
    if (ReadBoundedFile(path, kFormFileLimit, bytes, reason))
        return true;
    if (bytes.size() > kFormFileLimit)
        reason = "larger than 64 KB (a form file is a few KB)";
    return false;
}

// Parses, checks, composes, then delivers to the outputs in a fixed order: standard output,
// --output, --copy, --qr, --qr-png and last --send. Any failure returns at once, so later outputs
// are not attempted.
int Request(const std::vector<wxString>& arguments)
{
    RequestCommand command;
    wxString error;
    if (!ParseRequestCommand(arguments, command, error, ReadFormFile))
        return UsageError(error);
    // A count out of range ends with the missing-value status (3), not the usage status, as the
    // help lists it.
    if (FindCountOutOfRange(command.m_input, error)) {
        Tell("machine-code: " + error);
        return kExitMissingValue;
    }
    // --lang wins; otherwise the user's interface language chooses the messages. The language
    // never changes the request text itself.
    const int language = command.m_language ? *command.m_language : LanguageForUiLanguageId(GetUiLanguageId());
    const TextCatalogue texts(language);

    // The window's order: the four checks while composing, then the reply address for a send.
    const RequestForm form =
        BuildRequestForm(command.m_input, texts,
                         command.m_input.m_machineCode ? *command.m_input.m_machineCode : FromU16(GetMachineCode()));
    // ComposeCheckedRequest reports the first missing value through `missing`. The request is used
    // only when that stays None.
    MissingValue missing = MissingValue::None;
    const wxString request = ComposeCheckedRequest(form, texts, missing);
    if (missing != MissingValue::None) {
        Tell(MissingValueMessage(missing, texts));
        return kExitMissingValue;
    }
    // The reply address is checked only for --send, because the other outputs do not mail
    // anything.
    const std::string address = NarrowReplyAddress(command.m_input.m_replyAddress);
    if (command.m_send && !IsReplyAddressGiven(address)) {
        Tell(texts.MailAddressRequired());
        return kExitMissingValue;
    }

    // Exactly the bytes of the mail body, before SMTP's line ends.
    const std::string body = WideToUtf8(ToU16(request));
    // The request is printed only when no other output was asked for, so --output or --qr leaves
    // standard output free.
    const bool print =
        !command.m_outputFile && !command.m_copy && !command.m_qr && !command.m_qrPngFile && !command.m_send;
    // A failed print stops here, before any file is written or anything is sent.
    if (print && !Print(body + "\n"))
        return kExitOutputFailed;
    std::string reason;
    // The file receives the same bytes as printing, without the trailing line feed.
    if (command.m_outputFile && !ReplaceFileContents(*command.m_outputFile, body, reason)) {
        Tell("machine-code: cannot write " + QuoteForMessage(*command.m_outputFile) + ": " +
             wxString::FromUTF8(reason));
        return kExitOutputFailed;
    }
    // The clipboard needs a desktop session. Without one, --copy fails with the session's reason
    // and nothing is copied.
    if (command.m_copy) {
        std::string failure;
        if (!StartClipboardSession(failure)) {
            Tell("machine-code: --copy needs a desktop: " + failure);
            return kExitOutputFailed;
        }
        CopyTextInClipboardSession(ToU16(request));
        EndClipboardSession();
        Tell(texts.Copied());
    }
    // DrawQrCode gives the text drawing and its width in columns, and fails when the body does not
    // fit one QR code.
    if (command.m_qr) {
        std::string drawing;
        int columns = 0;
        if (!DrawQrCode(body, drawing, columns)) {
            Tell("machine-code: the request is too long for one QR code");
            return kExitOutputFailed;
        }
        // A code that wraps or scrolls is a picture no phone reads: refused before it is drawn.
        const int lines = (columns + 1) / 2;
        // The drawing takes half its columns in lines, rounded up: 41 columns need 21 lines. The
        // terminal must be at least as wide and have more rows than lines, so the message asks for
        // lines + 1. When the output is not a terminal whose size can be read, the drawing is
        // printed without this check.
        int terminalColumns = 0, terminalRows = 0;
        if (GetOutputTerminalSize(terminalColumns, terminalRows) &&
            (columns > terminalColumns || lines >= terminalRows)) {
            Tell(
                wxString::Format("machine-code: the QR code needs %d columns and %d lines, and this terminal has %d "
                                 "and %d: enlarge it (or make its font smaller), or write a picture with --qr-png FILE",
                                 columns, lines + 1, terminalColumns, terminalRows));
            return kExitOutputFailed;
        }
        if (!Print(drawing))
            return kExitOutputFailed;
        // The width note goes to standard error, after the drawing, so it does not disturb a
        // drawing redirected to a file.
        Tell(wxString::Format("machine-code: the QR code is %d characters wide; a narrower terminal breaks it",
                              columns));
    }
    // Builds the PNG with eight pixels per module and writes it in place of the file's contents.
    if (command.m_qrPngFile) {
        std::string png;
        int modules = 0;
        // Eight pixels a module: sharp on a screen and on paper at any size a printer gives it.
        if (!DrawQrCodePng(body, 8, png, modules)) {
            Tell("machine-code: the request is too long for one QR code");
            return kExitOutputFailed;
        }
        if (!ReplaceFileContents(*command.m_qrPngFile, png, reason)) {
            Tell("machine-code: cannot write " + QuoteForMessage(*command.m_qrPngFile) + ": " +
                 wxString::FromUTF8(reason));
            return kExitOutputFailed;
        }
    }
    // Sending comes last, only after every local output has succeeded. The mail module is loaded
    // only here, so the other outputs work without it.
    if (command.m_send) {
        std::string failure;
        const MailCommands* mail = LoadMailCommands(failure);
        if (!mail) {
            Tell(texts.SendError());
            Tell("machine-code: --send cannot run: " + wxString::FromUTF8(failure));
            return kExitDeliveryFailed;
        }
        // The status is the mail command's own, one of those listed for --send in the help.
        return mail->sendRequest(ToU16(request), ToU16(command.m_input.m_form.reseller), address, language);
    }
    return kExitSuccess;
}

// Runs one of the mail commands (cli/mail_commands.h); when they cannot be loaded, says why and
// returns `unavailable`, the command's own status for a failure of its kind.
int RunMailCommand(const wxString& name, int (*const MailCommands::*command)(const std::vector<wxString>&),
                   const std::vector<wxString>& arguments, int unavailable)
{
    std::string failure;
    const MailCommands* mail = LoadMailCommands(failure);
    if (!mail) {
        Tell("machine-code: " + name + " cannot run: " + wxString::FromUTF8(failure));
        return unavailable;
    }
    // Calls the command chosen by RunProgram through the member pointer.
    return (mail->*command)(arguments);
}

}  // namespace

// Names the argument at `index` for a message about the byte at offset `fault`. The name is one of
// three: the option whose value the argument is, the option before its "=" when the fault lies
// after it (with valueOffset set to the value's start), or its one-based position.
std::string NameArgument(const std::vector<std::string>& arguments, std::size_t index, std::size_t fault,
                         std::size_t& valueOffset)
{
    valueOffset = 0;
    auto isOption = [](const std::string& argument) { return argument.compare(0, 2, "--") == 0; };
    // The options before it, as `request` reads them: one that takes a value and holds no "="
    // takes the next argument, whatever that is.
    if (!arguments.empty() && arguments[0] == "request") {
        // Steps over the value of each option that takes one, so a value starting with "--" is not
        // mistaken for an option. If --name takes a value, in `request --name --x` the argument
        // "--x" is named "--name".
        for (std::size_t i = 1; i < index; ++i) {
            const std::string& argument = arguments[i];
            if (isOption(argument) && argument.find('=') == std::string::npos &&
                RequestOptionTakesValue(wxString::FromUTF8(argument.substr(2)))) {
                if (i + 1 == index)
                    return argument;
                ++i;
            }
        }
    }
    const std::string& argument = arguments[index];
    const std::size_t equals = argument.find('=');
    // Only a fault after the "=" names the option; a fault in the option's own name falls through
    // to its position.
    if (isOption(argument) && equals != std::string::npos && fault > equals) {
        valueOffset = equals + 1;
        return Printable(argument.substr(0, equals));
    }
    // The position is one-based: index 2 reads "argument 3".
    return "argument " + std::to_string(index + 1);
}

// The first argument selects the command and the rest go to it unchanged; anything unrecognised is
// a usage error.
int RunProgram(const std::vector<wxString>& arguments)
{
    if (arguments.empty())
        return PrintMachineCode();
    const wxString& command = arguments[0];
    const std::vector<wxString> rest(arguments.begin() + 1, arguments.end());
    // Three spellings lead to the same help.
    if (command == "--help" || command == "-h" || command == "help")
        return Print(HelpText()) ? kExitSuccess : kExitOutputFailed;
    if (command == "--version")
        return Print(VersionText()) ? kExitSuccess : kExitOutputFailed;
    if (command == "explain")
        return Explain(rest);
    if (command == "request")
        return Request(rest);
    // The last argument is the status each command gives for its own kind of failure. A module
    // that cannot be loaded therefore reads as a failed check, or as a credential store left
    // unchanged.
    if (command == "check-relay")
        return RunMailCommand(command, &MailCommands::checkRelay, rest, kExitRelayCheckFailed);
    if (command == "set-password")
        return RunMailCommand(command, &MailCommands::setPassword, rest, kExitPasswordNotStored);
    if (command == "forget-password")
        return RunMailCommand(command, &MailCommands::forgetPassword, rest, kExitPasswordNotStored);
    if (command == "read-request")
        return RunReadRequest(rest);
    // The command is quoted for the message, with a pointer to the help.
    return UsageError("unknown command " + QuoteForMessage(command) + " (see machine-code --help)");
}
