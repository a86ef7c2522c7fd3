#include "cli/read_request.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "cli/exit_codes.h"
#include "common/byte_text.h"
#include "machine_id/machine_explanation.h"
#include "request/request_finding.h"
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

// A text that the request is looked for in: a mail's text part, or the input itself.
struct Source {
    const MailText* m_mailText;  // null for the input itself
    wxString m_where;            // how a message names a line of it: "<m_where> 12"
    wxString m_text;
};

// A request found and read.
struct Hit {
    std::size_t m_source = 0;
    FoundRequest m_found;
    ReadRequestValues m_values;
};

bool IsWholeCode(const wxString& code)
{
    return IsComposedMachineCode(Utf8(code));
}

unsigned RepairCount(unsigned repairs)
{
    unsigned count = 0;
    for (; repairs != 0; repairs &= repairs - 1)
        ++count;
    return count;
}

wxString Lines(const Source& source, const FoundRequest& found)
{
    wxString where = source.m_where;
    if (found.m_firstLine == found.m_lastLine)
        return where + wxString::Format(" %d", found.m_firstLine);
    where.Replace("line", "lines");
    return where + wxString::Format(" %d-%d", found.m_firstLine, found.m_lastLine);
}

// The first line at which two requests' texts differ, as lines of where each was found.
wxString FirstDifference(const Source& oneSource, const FoundRequest& one, const Source& otherSource,
                         const FoundRequest& other)
{
    size_t line = 0;
    size_t at = 0;
    for (; at < one.m_text.length() && at < other.m_text.length() && one.m_text[at] == other.m_text[at]; ++at) {
        if (one.m_text[at] == '\n')
            ++line;
    }
    const auto number = [](const FoundRequest& found, size_t index) {
        return found.m_lineOf[index < found.m_lineOf.size() ? index : found.m_lineOf.size() - 1];
    };
    return wxString::Format("%s %d and %s %d", oneSource.m_where, number(one, line), otherSource.m_where,
                            number(other, line));
}

// The one request in `sources` (see ReadRequestBytes).
bool SearchRequest(const std::vector<Source>& sources, Hit& best, wxString& error)
{
    std::vector<Hit> hits;
    bool anyText = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (const FoundRequest& found : FindRequests(sources[i].m_text, IsWholeCode)) {
            Hit hit;
            hit.m_source = i;
            hit.m_found = found;
            RequestReadError problem;
            if (!ReadFoundRequest(found, hit.m_values, problem)) {
                const wxString where =
                    problem.m_line > 0 ? wxString::Format("%s %d: ", sources[i].m_where, problem.m_line) : wxString();
                const wxString begins = problem.m_line > 0 ? wxString()
                                                           : wxString::Format(" (the request that begins at %s %d)",
                                                                              sources[i].m_where, found.m_firstLine);
                error = where + problem.m_reason + begins;
                if (!hits.empty())
                    error = "the request at " + Lines(sources[hits[0].m_source], hits[0].m_found) +
                            " reads, but another does not: " + error;
                return false;
            }
            if (!hits.empty() && hits[0].m_found.m_text != found.m_text) {
                error = "two different requests, at " + Lines(sources[hits[0].m_source], hits[0].m_found) + " and at " +
                        Lines(sources[i], found) + " (they differ at " +
                        FirstDifference(sources[hits[0].m_source], hits[0].m_found, sources[i], found) +
                        "): read each alone";
                return false;
            }
            hits.push_back(std::move(hit));
        }
        anyText = anyText || !sources[i].m_text.Strip(wxString::both).empty();
    }
    if (hits.empty()) {
        if (!anyText) {
            error = "the text is empty: no licence request";
            return false;
        }
        // The first line with text, as the text begins.
        const Source& first = sources[0];
        wxString begins;
        int number = 1;
        for (size_t at = 0; at <= first.m_text.length(); ++number) {
            const size_t end = std::min(first.m_text.find('\n', at), first.m_text.length());
            begins = first.m_text.substr(at, end - at).Strip(wxString::both);
            if (!begins.empty())
                break;
            at = end + 1;
        }
        if (begins.length() > 40)
            begins = begins.substr(0, 40) + "...";
        error = wxString::Format("%s %d: not a licence request: it begins with \"%s\", and no line", first.m_where,
                                 number, begins) +
                (sources.size() > 1 ? " of the mail's texts" : "") + " begins with " + kProductLabel +
                L"...】 (quoted or not)";
        return false;
    }
    // The copy that needed the fewest repairs; of those, one in an attached mail (whose header is
    // the original's); of those, the first.
    best = std::move(hits[0]);
    for (std::size_t i = 1; i < hits.size(); ++i) {
        const unsigned repairs = RepairCount(hits[i].m_found.m_repairs);
        const unsigned bestRepairs = RepairCount(best.m_found.m_repairs);
        const auto attached = [&sources](const Hit& hit) {
            const MailText* text = sources[hit.m_source].m_mailText;
            return text != nullptr && text->m_mail > 0;
        };
        if (repairs < bestRepairs || (repairs == bestRepairs && attached(hits[i]) && !attached(best)))
            best = std::move(hits[i]);
    }
    return true;
}

}  // namespace

bool ReadRequestBytes(const std::string& bytes, ReadRequestInput& input, wxString& error)
{
    input = ReadRequestInput();
    if (bytes.size() > kMaxReadRequestBytes) {
        error = "larger than " + std::to_string(kMaxReadRequestBytes / 1024) + " KiB: no request is";
        return false;
    }
    ReadMail mail;
    std::vector<Source> sources;
    if (LooksLikeMail(bytes)) {
        std::string problem;
        if (!ReadMailMessage(bytes, mail, problem)) {
            error = wxString::FromUTF8(problem);
            return false;
        }
        const bool body = mail.m_texts.size() == 1 && mail.m_texts[0].m_part == "1";
        for (const MailText& text : mail.m_texts)
            sources.push_back({&text, body ? wxString("the mail's body, line") : "part " + text.m_part + ", line", {}});
        input.m_skipped = mail.m_skipped;
    } else {
        sources.push_back({nullptr, "line", {}});
    }
    for (Source& source : sources) {
        const std::string& text = source.m_mailText != nullptr ? source.m_mailText->m_text : bytes;
        source.m_text = wxString::FromUTF8(text.data(), text.size());
        if (source.m_text.empty() && !text.empty()) {
            error = "the text is not UTF-8";
            return false;
        }
    }
    Hit hit;
    if (!SearchRequest(sources, hit, error))
        return false;
    input.m_values = hit.m_values;
    const Source& source = sources[hit.m_source];
    if (source.m_mailText != nullptr) {
        input.m_mail = mail.m_mails[source.m_mailText->m_mail];
        input.m_place.m_part = source.m_mailText->m_part;
        input.m_place.m_type = source.m_mailText->m_type;
        input.m_place.m_attached = source.m_mailText->m_mail > 0;
    }
    input.m_place.m_firstLine = hit.m_found.m_firstLine;
    input.m_place.m_lastLine = hit.m_found.m_lastLine;
    input.m_place.m_repairs = hit.m_found.m_repairs;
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
        const MailHeader& mail = *input.m_mail;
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
    for (const std::string& skipped : input.m_skipped)
        Tell("machine-code: warning: " + source + ": not read: " + wxString::FromUTF8(skipped));
    if (!json && !DecodeMachineCode(Utf8(input.m_values.m_form.machineCode)).m_valid)
        Tell(
            "machine-code: warning: the request's machine code is not well formed (standard Base64 of three "
            "fields separated by \"|\"); the form keeps it as it stands");
    return WriteStandardOutput(json ? FormatRequestJson(input) : FormatRequestForm(input)) ? kExitSuccess
                                                                                           : kExitOutputFailed;
}
