#include "cli/form_file.h"

#include "common/byte_text.h"
#include "mail/mail_reading.h"
#include "request/request_text.h"

namespace {

wxString Trim(const wxString& text)
{
    wxString out = text;
    out.Trim(true);
    out.Trim(false);
    return out;
}

}  // namespace

bool ParseFormFile(const std::string& bytes, std::vector<FormFileEntry>& entries, wxString& error)
{
    // A NUL is looked for in the bytes, before any conversion to wxString could end the text there
    // and so hide it from the check of each line below.
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) {
        error = wxString::Format("line %d: a control character (U+0000); no field of the window holds one",
                                 LineOfOffset(bytes, nul));
        return false;
    }
    // Strictly UTF-8 before anything reads it as text: the conversion to wxString would take a
    // surrogate or an overlong form, which the request could then not be written from.
    const size_t invalid = FindInvalidUtf8(bytes);
    if (invalid != std::string::npos) {
        error = wxString::Format("line %d: ", LineOfOffset(bytes, invalid)) + DescribeInvalidUtf8(bytes, invalid);
        const std::string charset = NameLikelyChineseCharset(bytes);
        if (!charset.empty())
            error += "; the file reads as " + charset +
                     " text (as older Notepads save Chinese text): save it as UTF-8 and give it again";
        return false;
    }
    std::string text = bytes;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    const wxString whole = wxString::FromUTF8(text.data(), text.size());
    int number = 0;
    size_t at = 0;
    while (at <= whole.length()) {
        size_t end = whole.find('\n', at);
        if (end == wxString::npos)
            end = whole.length();
        wxString line = whole.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.EndsWith("\r"))
            line.RemoveLast();
        const wxString trimmed = Trim(line);
        if (trimmed.empty() || trimmed.StartsWith("#")) {
            if (end == whole.length())
                break;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == wxString::npos) {
            error = wxString::Format("line %d: no \"=\" between a key and its value", number);
            return false;
        }
        FormFileEntry entry;
        entry.m_line = number;
        entry.m_key = Trim(line.substr(0, equals));
        entry.m_value = Trim(line.substr(equals + 1));
        if (entry.m_key.empty()) {
            error = wxString::Format("line %d: no key before \"=\"", number);
            return false;
        }
        // The blanks around the key and the value are layout; inside them nothing is.
        unsigned control = 0;
        if (FindControlCharacter(entry.m_key + "=" + entry.m_value, control)) {
            error = wxString::Format("line %d: a control character (U+%04X); no field of the window holds one", number,
                                     control);
            return false;
        }
        if (entry.m_value.StartsWith("\"")) {
            if (entry.m_value.length() < 2 || !entry.m_value.EndsWith("\"")) {
                error = wxString::Format("line %d: the quoted value has no closing quote", number);
                return false;
            }
            entry.m_value = entry.m_value.substr(1, entry.m_value.length() - 2);
        }
        entries.push_back(entry);
        if (end == whole.length())
            break;
    }
    return true;
}
