// Any bytes as the input of `machine-code read-request`: a mail (headers, multipart bodies,
// attached mails, transfer encodings, charsets, encoded words, HTML, format=flowed) taken apart
// into the texts it shows, or a request's bare text; and in each text the strict reader and the
// search for requests where they stand (quoted, indented, damaged). Nothing may read outside
// what it is given, and every line named must be one of the text's. Whatever the reader accepts
// must be what the composition writes: the values read compose a text that reads back to the
// same values and composes the same text, and the features summary of the form file's values is
// the one the request holds. What the search finds and reads composes exactly the text it
// brought back, and that text, searched again, is found whole with nothing to mend. And
// read-request itself, on the bytes: what it takes holds to the form file's own rules
// (form_rules.h), stands byte for byte in the text it was read from where nothing was mended (no
// byte read as another: an overlong "/" is no "/"), and the form file it writes is one that
// request --form takes and composes the same request from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/read_request.h"
#include "cli/request_options.h"
#include "form_rules.h"
#include "machine_id/machine_explanation.h"
#include "mail/mail_reading.h"
#include "request/features_summary.h"
#include "request/request_finding.h"
#include "request/request_reading.h"
#include "text/text_catalogue.h"

namespace {

using form_rules::Check;

std::string g_formFile;

bool ReadFormFile(const wxString&, std::string& bytes, std::string&)
{
    bytes = g_formFile;
    return true;
}

wxString Summary(const ReadRequestValues& values, const TextCatalogue& chinese)
{
    std::vector<wxString> checked;
    const auto& table = FeatureTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (values.m_features[i])
            checked.push_back((chinese.*table[i].label)());
    }
    return BuildFeaturesSummary(
        checked, {{chinese.SafeCopy(), values.m_safeCopy}, {chinese.CopySnapshot(), values.m_copySnapshot}},
        chinese.CountUnit());
}

// The strict reader on one text: what it accepts composes, reads and composes again the same.
void CheckText(const wxString& whole)
{
    static const TextCatalogue chinese(0);
    ReadRequestValues values;
    RequestReadError error;
    if (!ReadRequestText(whole, values, error)) {
        Check(!error.m_reason.empty() && error.m_line >= 0);
        return;
    }
    Check(Summary(values, chinese) == values.m_form.features);
    const wxString composed = ComposeRequestText(values.m_form, chinese, chinese);
    ReadRequestValues again;
    Check(ReadRequestText(composed, again, error));
    Check(ComposeRequestText(again.m_form, chinese, chinese) == composed);
    Check(again.m_features == values.m_features && again.m_safeCopy == values.m_safeCopy &&
          again.m_copySnapshot == values.m_copySnapshot);
}

bool IsWholeCode(const wxString& code)
{
    return IsComposedMachineCode(code.utf8_string());
}

int LineCount(const wxString& text)
{
    int lines = 1;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (c == '\n') {
            ++lines;
        } else if (c == '\r') {
            wxString::const_iterator next = it;
            ++next;
            if (next == text.end() || *next != '\n')
                ++lines;
        }
    }
    return lines;
}

void Search(const wxString& text)
{
    static const TextCatalogue chinese(0);
    const int lines = LineCount(text);
    for (const FoundRequest& found : FindRequests(text, IsWholeCode)) {
        Check(found.m_firstLine >= 1 && found.m_firstLine <= found.m_lastLine && found.m_lastLine <= lines);
        Check(found.m_repairs < (kRepairBrokenLine << 1) &&
              (found.m_quoteDepth > 0) == ((found.m_repairs & kRepairQuoted) != 0));
        Check(found.m_text.find('\r') == wxString::npos && !found.m_lineOf.empty());
        Check(static_cast<int>(found.m_lineOf.size()) == LineCount(found.m_text));
        for (std::size_t i = 0; i < found.m_lineOf.size(); ++i)
            Check(found.m_lineOf[i] >= found.m_firstLine && found.m_lineOf[i] <= found.m_lastLine &&
                  (i == 0 || found.m_lineOf[i] >= found.m_lineOf[i - 1]));
        ReadRequestValues values;
        RequestReadError error;
        if (!ReadFoundRequest(found, values, error)) {
            Check(!error.m_reason.empty());
            Check(error.m_line == 0 || (error.m_line >= found.m_firstLine && error.m_line <= lines));
            continue;
        }
        // The features summary is the request's own (Chinese), so any catalogue translates it as it is.
        Check(ComposeRequestText(values.m_form, chinese, chinese) == found.m_text);
        const std::vector<FoundRequest> again = FindRequests(found.m_text, IsWholeCode);
        Check(again.size() == 1 && again[0].m_text == found.m_text && again[0].m_repairs == 0 &&
              again[0].m_error.m_reason.empty());
    }
}

// Both on one text.
void CheckAndSearch(const std::string& utf8)
{
    const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
    CheckText(text);
    Search(text);
}

// A text as its lines stand: without a byte order mark, its line ends (CRLF, CR) line feeds.
std::string Lines(const std::string& text)
{
    std::string out;
    for (std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            out += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n')
            out += '\n';
    }
    return out;
}

void CheckReadRequest(const std::string& bytes)
{
    static const TextCatalogue chinese(0);
    ReadRequestInput input;
    wxString error;
    if (!ReadRequestBytes(bytes, input, error)) {
        Check(!error.empty());
        return;
    }
    const wxString composed = ComposeRequestText(input.m_values.m_form, chinese, chinese);
    form_rules::CheckRequest(composed);
    if (input.m_place.m_repairs == 0 && input.m_place.m_type != "text/html") {
        std::string source = bytes;
        if (input.m_mail) {
            ReadMail mail;
            std::string problem;
            Check(ReadMailMessage(bytes, mail, problem));
            for (const MailText& text : mail.m_texts) {
                if (text.m_part == input.m_place.m_part)
                    source = text.m_text;
            }
        }
        Check(Lines(source).find(WideToUtf8(ToU16(composed))) != std::string::npos);
    }
    g_formFile = FormatRequestForm(input);
    RequestCommand command;
    Check(ParseRequestCommand({"--form", "read.txt"}, command, error, ReadFormFile));
    form_rules::CheckValue(command.m_input.m_replyAddress);
    Check(!FindCountOutOfRange(command.m_input, error));
    MissingValue missing = MissingValue::None;
    const wxString recomposed = ComposeCheckedRequest(
        BuildRequestForm(command.m_input, chinese, command.m_input.m_machineCode.value_or(wxString())), chinese,
        missing);
    Check(missing == MissingValue::None && recomposed == composed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckReadRequest(bytes);
    if (!LooksLikeMail(bytes)) {
        CheckAndSearch(bytes);
        return 0;
    }
    ReadMail mail;
    std::string error;
    if (!ReadMailMessage(bytes, mail, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(!mail.m_texts.empty() && !mail.m_mails.empty());
    for (const MailText& text : mail.m_texts) {
        Check(text.m_mail < mail.m_mails.size() && !text.m_part.empty());
        CheckAndSearch(text.m_text);
    }
    return 0;
}
