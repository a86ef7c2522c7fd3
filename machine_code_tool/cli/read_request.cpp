#include "cli/read_request.h"

#include <cstdio>
#include <fstream>

#include "cli/exit_codes.h"
#include "common/byte_text.h"
#include "machine_id/machine_explanation.h"
#include "platform/console.h"
#include "platform/files.h"
#include "text/text_catalogue.h"

namespace {

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// A form file value: in double quotes, which the form file takes off again (nothing inside is
// escaped: only the outermost pair goes).
std::string Quoted(const wxString& value)
{
    return "\"" + Utf8(value) + "\"";
}

// The form's values as (key, value) in the order of `request`'s options.
std::vector<std::pair<std::string, wxString>> FormValues(const ReadRequestInput& input)
{
    const ReadRequestValues& v = input.m_values;
    const RequestForm& f = v.m_form;
    const TextCatalogue chinese(0);
    wxString features;
    const auto& table = FeatureTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (v.m_features[i])
            features << (features.empty() ? "" : ";") << (chinese.*table[i].label)();
    }
    std::vector<std::pair<std::string, wxString>> values = {
        {"product", f.product == 0 ? "tolvarin" : "meskaron"},
        {"licensee", f.userName},
        {"reseller", f.reseller},
        {"product-version", f.version},
        {"panels", f.panels},
        {"offline-panels", f.offlinePanels},
        {"pure-printers", f.purePrinter},
        {"live-hp", f.liveHp},
        {"sharp", f.sharp},
        {"kyocera", f.kyocera},
        {"toshiba", f.toshiba},
        {"km", f.km},
        {"lexmark", f.lexmark},
        {"complex-hp", f.complexHp},
        {"xerox", f.xerox},
        {"riso", f.riso},
        {"aurora", f.aurora},
        {"card-readers", f.cardReaders},
        {"node-servers", f.nodeServers},
        {"remote-nodes", f.remoteNodes},
        {"features", features},
        {"safe-copy", v.m_safeCopy},
        {"copy-snapshot", v.m_copySnapshot},
        {"licence-type", f.licenceType == 0 ? "trial" : "standard"},
    };
    return values;
}

// The reply address a form file and --send can use: what the header gave, unless it holds a
// byte that would end a line.
std::optional<std::string> UsableReplyAddress(const ReadRequestInput& input)
{
    if (!input.m_mail || input.m_mail->m_replyTo.empty() || HoldsControlByte(input.m_mail->m_replyTo))
        return std::nullopt;
    return input.m_mail->m_replyTo;
}

std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Bytes of a code's field as JSON text: UTF-8 as it is, a byte that is not UTF-8 as U+FFFD.
std::string JsonBytes(const std::string& bytes)
{
    return JsonString(ValidUtf8(bytes));
}

std::string MachineCodeJson(const wxString& code)
{
    const std::string text = Utf8(code);
    const DecodedMachineCode decoded = DecodeMachineCode(text);
    std::string out = "{\"code\": " + JsonString(text) + ", \"well-formed\": " + (decoded.m_valid ? "true" : "false");
    if (decoded.m_valid) {
        const std::string& field = decoded.m_processorField;
        out += ", \"processor-field\": " + JsonBytes(field);
        std::uint32_t eax = 0;
        if (ProcessorFieldEax(field, eax)) {
            const ProcessorSignature s = DecodeProcessorSignature(eax);
            out += ", \"edx\": \"" + field.substr(0, 8) + "\", \"eax\": \"" + field.substr(8) +
                   "\", \"family\": " + std::to_string(s.m_family) + ", \"model\": " + std::to_string(s.m_model) +
                   ", \"stepping\": " + std::to_string(s.m_stepping);
        }
        out += ", \"serial\": " + JsonBytes(decoded.m_serial) + ", \"adapters\": [";
        for (size_t i = 0; i < decoded.m_adapters.size(); ++i)
            out += (i == 0 ? "" : ", ") + JsonBytes(HyphenateAdapterText(decoded.m_adapters[i]));
        out += "]";
    }
    return out + "}";
}

void Tell(const wxString& message)
{
    WriteStandardError(Utf8(message) + "\n");
}

}  // namespace

bool ReadRequestBytes(const std::string& bytes, ReadRequestInput& input, wxString& error)
{
    input = ReadRequestInput();
    if (bytes.size() > kMaxReadRequestBytes) {
        error = "larger than " + std::to_string(kMaxReadRequestBytes / 1024) + " KiB: no request is";
        return false;
    }
    std::string text = bytes;
    wxString where = "line";
    if (LooksLikeMail(bytes)) {
        ReadMail mail;
        std::string problem;
        if (!ReadMailMessage(bytes, mail, problem)) {
            error = wxString::FromUTF8(problem);
            return false;
        }
        text = mail.m_body;
        input.m_mail = mail;
        where = "the mail's body, line";
    }
    const wxString whole = wxString::FromUTF8(text.data(), text.size());
    if (whole.empty() && !text.empty()) {
        error = "the text is not UTF-8";
        return false;
    }
    RequestReadError problem;
    if (!ReadRequestText(whole, input.m_values, problem)) {
        error = problem.m_line > 0 ? wxString::Format("%s %d: %s", where, problem.m_line, problem.m_reason)
                                   : problem.m_reason;
        return false;
    }
    return true;
}

std::string FormatRequestForm(const ReadRequestInput& input)
{
    std::string out =
        "# A licence request read by machine-code read-request; machine-code request --form FILE\n"
        "# composes its text again.\n";
    for (const auto& [key, value] : FormValues(input))
        out += key + " = " + Quoted(value) + "\n";
    if (const std::optional<std::string> address = UsableReplyAddress(input))
        out += "reply-to = \"" + *address + "\"\n";
    out += "machine-code = " + Quoted(input.m_values.m_form.machineCode) + "\n";
    return out;
}

std::string FormatRequestJson(const ReadRequestInput& input)
{
    std::string out = "{\n";
    for (const auto& [key, value] : FormValues(input))
        out += "  " + JsonString(key) + ": " + JsonString(Utf8(value)) + ",\n";
    out += "  \"machine-code\": " + MachineCodeJson(input.m_values.m_form.machineCode);
    if (input.m_mail) {
        const ReadMail& mail = *input.m_mail;
        out += ",\n  \"reply-to\": " + JsonString(mail.m_replyTo) + ",\n  \"date\": " + JsonString(mail.m_date) +
               ",\n  \"message-id\": " + JsonString(mail.m_messageId) +
               ",\n  \"subject\": " + JsonString(mail.m_subject);
    }
    return out + "\n}\n";
}

int RunReadRequest(const std::vector<wxString>& arguments)
{
    bool json = false;
    std::optional<wxString> file;
    for (const wxString& argument : arguments) {
        if (argument == "--json") {
            json = true;
        } else if (argument.StartsWith("--")) {
            Tell("machine-code: unknown option \"" + argument + "\" of read-request (see machine-code --help)");
            return kExitUsage;
        } else if (file) {
            Tell("machine-code: read-request takes one file");
            return kExitUsage;
        } else {
            file = argument;
        }
    }
    std::string bytes;
    const bool fromInput = !file || *file == "-";
    const wxString source = fromInput ? wxString("standard input") : *file;
    std::string reason;
    if (fromInput
            ? !ReadStandardInput(bytes, kMaxReadRequestBytes + 1)
            : !ReadBoundedFile(*file, kMaxReadRequestBytes, bytes, reason) && bytes.size() <= kMaxReadRequestBytes) {
        Tell("machine-code: cannot read " + source + (reason.empty() ? std::string() : ": " + reason));
        return kExitUsage;
    }
    ReadRequestInput input;
    wxString error;
    if (!ReadRequestBytes(bytes, input, error)) {
        Tell("machine-code: " + source + " is not a request that the composition writes: " + error);
        return kExitNotARequest;
    }
    if (!json && !DecodeMachineCode(Utf8(input.m_values.m_form.machineCode)).m_valid)
        Tell(
            "machine-code: warning: the request's machine code is not well formed (standard Base64 of three "
            "fields separated by \"|\"); the form keeps it as it stands");
    return WriteStandardOutput(json ? FormatRequestJson(input) : FormatRequestForm(input)) ? kExitSuccess
                                                                                           : kExitOutputFailed;
}
