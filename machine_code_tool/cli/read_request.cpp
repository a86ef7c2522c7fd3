#include "cli/read_request.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "cli/exit_codes.h"
#include "cli/request_options.h"
#include "common/byte_text.h"
#include "machine_id/machine_explanation.h"
#include "mail/mail_date.h"
#include "mail/mailbox.h"
#include "request/count_field.h"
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

// The catalogue of a language (0 Chinese, 1 English), built once: the names of the features.
const TextCatalogue& Catalogue(int language)
{
    static const TextCatalogue chinese(0), english(1);
    return language == 0 ? chinese : english;
}

// What a form value is, for the JSON and the CSV: text as it stands, a count (a number, or
// absent), the features (a list), or a choice among keys.
enum class ValueKind { Text, Count, Features, Choice };

struct FormValue {
    std::string m_key;  // the option of `request`, and the key of the form file, the JSON and the CSV
    wxString m_value;   // as the form file holds it
    ValueKind m_kind;
};

// The form's values in the order of `request`'s options.
std::vector<FormValue> FormValues(const ReadRequestInput& input)
{
    const ReadRequestValues& v = input.m_values;
    const RequestForm& f = v.m_form;
    const TextCatalogue& chinese = Catalogue(0);
    wxString features;
    const auto& table = FeatureTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (v.m_features[i])
            features << (features.empty() ? "" : ";") << (chinese.*table[i].label)();
    }
    const ValueKind text = ValueKind::Text, count = ValueKind::Count;
    return {
        {"product", f.product == 0 ? "tolvarin" : "meskaron", ValueKind::Choice},
        {"licensee", f.userName, text},
        {"reseller", f.reseller, text},
        {"product-version", f.version, text},
        {"panels", f.panels, count},
        {"offline-panels", f.offlinePanels, count},
        {"pure-printers", f.purePrinter, count},
        {"live-hp", f.liveHp, count},
        {"sharp", f.sharp, count},
        {"kyocera", f.kyocera, count},
        {"toshiba", f.toshiba, count},
        {"km", f.km, count},
        {"lexmark", f.lexmark, count},
        {"complex-hp", f.complexHp, count},
        {"xerox", f.xerox, count},
        {"riso", f.riso, count},
        {"aurora", f.aurora, count},
        {"card-readers", f.cardReaders, count},
        {"node-servers", f.nodeServers, count},
        {"remote-nodes", f.remoteNodes, count},
        {"features", features, ValueKind::Features},
        {"safe-copy", v.m_safeCopy, count},
        {"copy-snapshot", v.m_copySnapshot, count},
        {"licence-type", f.licenceType == 0 ? "trial" : "standard", ValueKind::Choice},
    };
}

// A count as a number (digits only, as the reader took it, without its leading zeros); empty when
// the request has none.
std::string CountNumber(const wxString& count)
{
    return count.empty() ? std::string() : std::to_string(CountOf(count));
}

// The reply address a form file and --send can use: what the header gave, unless it holds a
// control character, which would end a line or which request --form refuses.
std::optional<std::string> UsableReplyAddress(const ReadRequestInput& input)
{
    if (!input.m_mail || input.m_mail->m_replyTo.empty() || HoldsControlCharacter(input.m_mail->m_replyTo))
        return std::nullopt;
    return input.m_mail->m_replyTo;
}

// UTF-8 text as a JSON string: every control character (C0, DEL, C1) escaped, so that none
// reaches a terminal that shows the JSON.
std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(utf8, at);
        const char c = utf8[at];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (sequence.m_fault == Utf8Fault::None && IsControlCharacter(sequence.m_codePoint)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(sequence.m_codePoint));
            out += escaped;
        } else {
            out.append(utf8, at, sequence.m_length);
        }
        at += sequence.m_length;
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
        error = wxString::Format("%s %d: not a licence request: it begins with %s, and no line", first.m_where, number,
                                 QuoteLineForMessage(begins)) +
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

// A CSV field (RFC 4180): in double quotes, doubled inside, when it holds one, a comma or a line
// break. A field that a spreadsheet would take as a formula (it begins with "=", "+", "-", "@",
// a tab or a carriage return) gets a "'" before it, as spreadsheets themselves write such text:
// a value from a customer's mail must not run as a formula where the clerk opens the file.
std::string CsvCell(const std::string& value)
{
    std::string text = value;
    if (!text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos)
        text.insert(0, 1, '\'');
    if (text.find_first_of("\",\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// One mail (or text) of the input: where it came from, how messages name it, and its bytes, or
// why they could not be read.
struct InputMail {
    RequestOrigin m_origin;
    wxString m_name;
    std::string m_bytes;
    std::string m_problem;
};

// A mail's name on the comment line before its form file: on that one line, whatever the file's
// name holds.
std::string CommentText(const wxString& name)
{
    std::string text = Utf8(name);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Member by member: GCC 12 takes the members of a nested aggregate's initializer for ones that
// may be used uninitialized.
InputMail MakeInputMail(std::string file, std::size_t position, const wxString& name, std::string bytes)
{
    InputMail mail;
    mail.m_origin.m_file = std::move(file);
    mail.m_origin.m_position = position;
    mail.m_name = name;
    mail.m_bytes = std::move(bytes);
    return mail;
}

// The mails that `file` holds: a mail or a text, an mbox ("From " first), a Maildir (its cur and
// new folders, in the order of their names), or standard input ("-"). Sets `many` for an mbox
// or a Maildir. False, with `problem` naming the file, when it cannot be read at all.
bool CollectMails(const wxString& file, std::vector<InputMail>& mails, bool& many, wxString& problem)
{
    const bool standardInput = file == "-";
    const wxString name = standardInput ? wxString("standard input") : file;
    const std::string origin = standardInput ? std::string() : Utf8(file);
    if (!standardInput && NamesDirectory(file)) {
        std::vector<wxString> found;
        for (const char* folder : {"cur", "new"}) {
            std::vector<wxString> names;
            std::string reason;
            const wxString directory = file + "/" + folder;
            if (!NamesDirectory(directory))
                continue;
            if (!ListDirectory(directory, names, reason)) {
                problem = directory + ": " + wxString::FromUTF8(reason);
                return false;
            }
            std::sort(names.begin(), names.end());
            for (const wxString& entry : names) {
                if (!entry.StartsWith("."))
                    found.push_back(directory + "/" + entry);
            }
        }
        if (!NamesDirectory(file + "/cur") && !NamesDirectory(file + "/new")) {
            problem = file + ": a folder that is no Maildir (it holds neither cur nor new)";
            return false;
        }
        many = true;
        for (const wxString& path : found) {
            InputMail mail = MakeInputMail(Utf8(path), 0, path, std::string());
            if (!ReadBoundedFile(path, kMaxReadRequestBytes, mail.m_bytes, mail.m_problem) &&
                mail.m_bytes.size() > kMaxReadRequestBytes)
                mail.m_problem.clear();  // too large: ReadRequestBytes says so, as for a file
            mails.push_back(std::move(mail));
        }
        return true;
    }
    std::string bytes, reason;
    if (standardInput ? !ReadStandardInput(bytes, kMaxMailboxBytes + 1)
                      : !ReadBoundedFile(file, kMaxMailboxBytes, bytes, reason)) {
        problem = name + (reason.empty() ? wxString() : ": " + wxString::FromUTF8(reason));
        return false;
    }
    if (bytes.size() > kMaxMailboxBytes) {
        problem = name + ": larger than " + std::to_string(kMaxMailboxBytes / 1024 / 1024) + " MiB";
        return false;
    }
    if (!LooksLikeMbox(bytes)) {
        mails.push_back(MakeInputMail(origin, 0, name, std::move(bytes)));
        return true;
    }
    many = true;
    std::size_t position = 0;
    for (MailboxMail& mail : SplitMbox(bytes)) {
        ++position;
        mails.push_back(
            MakeInputMail(origin, position,
                          name + ", mail " + std::to_string(position) + " (line " + std::to_string(mail.m_line) + ")",
                          std::move(mail.m_bytes)));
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
        // Strictly UTF-8 (a mail's text is, after its charset): the conversion to wxString would
        // take a surrogate or an overlong form as a character, which the request cannot hold.
        const std::size_t invalid = FindInvalidUtf8(text);
        if (invalid != std::string::npos) {
            error = wxString::Format("%s %d: ", source.m_where, LineOfOffset(text, invalid)) +
                    DescribeInvalidUtf8(text, invalid);
            const std::string charset = NameLikelyChineseCharset(text);
            if (!charset.empty())
                error += "; the text reads as " + charset + ": save it as UTF-8, or mail it with its charset declared";
            return false;
        }
        source.m_text = wxString::FromUTF8(text.data(), text.size());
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
    for (const FormValue& value : FormValues(input))
        out += value.m_key + " = " + Quoted(value.m_value) + "\n";
    if (const std::optional<std::string> address = UsableReplyAddress(input))
        out += "reply-to = \"" + *address + "\"\n";
    out += "machine-code = " + Quoted(input.m_values.m_form.machineCode) + "\n";
    return out;
}

std::string FormatRequestJson(const ReadRequestInput& input, const RequestOrigin& origin, bool oneLine)
{
    std::vector<std::pair<std::string, std::string>> members;
    const auto add = [&members](const std::string& key, const std::string& json) { members.emplace_back(key, json); };
    const auto stringOrNull = [](const std::string& utf8) { return utf8.empty() ? "null" : JsonString(utf8); };
    add("format", "1");
    add("file", stringOrNull(origin.m_file));
    add("position", origin.m_position > 0 ? std::to_string(origin.m_position) : "null");
    const TextCatalogue &chinese = Catalogue(0), &english = Catalogue(1);
    for (const FormValue& value : FormValues(input)) {
        if (value.m_kind == ValueKind::Count) {
            const std::string number = CountNumber(value.m_value);
            add(value.m_key, number.empty() ? "null" : number);
        } else if (value.m_kind == ValueKind::Features) {
            std::string list;
            const auto& table = FeatureTable();
            for (size_t i = 0; i < table.size(); ++i) {
                if (input.m_values.m_features[i])
                    list += std::string(list.empty() ? "" : ", ") +
                            "{\"zh\": " + JsonString(Utf8((chinese.*table[i].label)())) +
                            ", \"en\": " + JsonString(Utf8((english.*table[i].label)())) + "}";
            }
            add(value.m_key, "[" + list + "]");
        } else {
            add(value.m_key, JsonString(Utf8(value.m_value)));
        }
    }
    add("machine-code", MachineCodeJson(input.m_values.m_form.machineCode));
    const MailHeader mail = input.m_mail ? *input.m_mail : MailHeader();
    std::string utc;
    add("reply-to", stringOrNull(mail.m_replyTo));
    add("date", MailDateToUtc(mail.m_date, utc) ? JsonString(utc) : "null");
    add("date-header", stringOrNull(mail.m_date));
    add("message-id", stringOrNull(mail.m_messageId));
    add("subject", stringOrNull(mail.m_subject));
    const RequestPlace& place = input.m_place;
    add("found", "{\"part\": " + stringOrNull(place.m_part) + ", \"content-type\": " + stringOrNull(place.m_type) +
                     ", \"attached\": " + (place.m_attached ? "true" : "false") + ", \"first-line\": " +
                     std::to_string(place.m_firstLine) + ", \"last-line\": " + std::to_string(place.m_lastLine) + "}");
    std::string repairs;
    for (const std::string& name : RepairNames(place.m_repairs))
        repairs += (repairs.empty() ? "" : ", ") + JsonString(name);
    add("repairs", "[" + repairs + "]");

    std::string out = "{";
    for (size_t i = 0; i < members.size(); ++i)
        out += (i == 0 ? "" : ",") + std::string(oneLine ? i == 0 ? "" : " " : "\n  ") + JsonString(members[i].first) +
               ": " + members[i].second;
    return out + (oneLine ? "}\n" : "\n}\n");
}

std::string FormatCsvHeader()
{
    std::string out =
        "\xEF\xBB\xBF"
        "file,position";
    for (const FormValue& value : FormValues(ReadRequestInput()))
        out += "," + value.m_key;
    return out + ",machine-code,reply-to,date,date-header,message-id,subject,part,first-line,last-line,repairs\r\n";
}

std::string FormatRequestCsv(const ReadRequestInput& input, const RequestOrigin& origin)
{
    std::vector<std::string> cells = {origin.m_file,
                                      origin.m_position > 0 ? std::to_string(origin.m_position) : std::string()};
    for (const FormValue& value : FormValues(input))
        cells.push_back(value.m_kind == ValueKind::Count ? CountNumber(value.m_value) : Utf8(value.m_value));
    const MailHeader mail = input.m_mail ? *input.m_mail : MailHeader();
    std::string utc;
    std::string repairs;
    for (const std::string& name : RepairNames(input.m_place.m_repairs))
        repairs += (repairs.empty() ? "" : ";") + name;
    const RequestPlace& place = input.m_place;
    cells.insert(cells.end(),
                 {Utf8(input.m_values.m_form.machineCode), mail.m_replyTo,
                  MailDateToUtc(mail.m_date, utc) ? utc : std::string(), mail.m_date, mail.m_messageId, mail.m_subject,
                  place.m_part, std::to_string(place.m_firstLine), std::to_string(place.m_lastLine), repairs});
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i)
        out += (i == 0 ? "" : ",") + CsvCell(cells[i]);
    return out + "\r\n";
}

int RunReadRequest(const std::vector<wxString>& arguments)
{
    bool json = false, csv = false;
    std::vector<wxString> files;
    for (const wxString& argument : arguments) {
        if (argument == "--json") {
            json = true;
        } else if (argument == "--csv") {
            csv = true;
        } else if (argument.StartsWith("--")) {
            Tell("machine-code: unknown option " + QuoteForMessage(argument) +
                 " of read-request (see machine-code --help)");
            return kExitUsage;
        } else {
            files.push_back(argument);
        }
    }
    if (json && csv) {
        Tell("machine-code: read-request takes --json or --csv, not both");
        return kExitUsage;
    }
    if (files.empty())
        files.emplace_back("-");
    if (std::count(files.begin(), files.end(), wxString("-")) > 1) {
        Tell("machine-code: read-request reads standard input (\"-\") once");
        return kExitUsage;
    }

    std::string out = csv ? FormatCsvHeader() : std::string();
    bool many = files.size() > 1;
    bool unreadable = false, notRequests = false;
    for (const wxString& file : files) {
        std::vector<InputMail> mails;
        wxString problem;
        if (!CollectMails(file, mails, many, problem)) {
            Tell("machine-code: cannot read " + problem);
            unreadable = true;
            continue;
        }
        for (const InputMail& mail : mails) {
            if (!mail.m_problem.empty()) {
                Tell("machine-code: cannot read " + mail.m_name + ": " + mail.m_problem);
                unreadable = true;
                continue;
            }
            ReadRequestInput input;
            wxString error;
            if (!ReadRequestBytes(mail.m_bytes, input, error)) {
                Tell("machine-code: " + mail.m_name + " is not a request that the composition writes: " + error);
                notRequests = true;
                continue;
            }
            for (const std::string& skipped : input.m_skipped)
                Tell("machine-code: warning: " + mail.m_name + ": not read: " + wxString::FromUTF8(skipped));
            if (json) {
                out += FormatRequestJson(input, mail.m_origin, many);
            } else if (csv) {
                out += FormatRequestCsv(input, mail.m_origin);
            } else {
                if (!DecodeMachineCode(Utf8(input.m_values.m_form.machineCode)).m_valid)
                    Tell("machine-code: warning: " + (many ? mail.m_name + ": " : wxString()) +
                         "the request's machine code is not well formed (standard Base64 of three fields separated "
                         "by \"|\"); the form keeps it as it stands");
                out += many ? "# " + CommentText(mail.m_name) + "\n" + FormatRequestForm(input) + "\n"
                            : FormatRequestForm(input);
            }
        }
    }
    const bool written = (out.empty() && !csv) || WriteStandardOutput(out);
    if (unreadable)
        return kExitUsage;
    if (notRequests)
        return kExitNotARequest;
    return written ? kExitSuccess : kExitOutputFailed;
}
