// Any bytes as the input of `machine-code read-request`: a mail (headers, multipart bodies,
// transfer encodings, charsets, encoded words) or a request's bare text. Nothing may read
// outside what it is given, and whatever the reader accepts must be what the composition writes:
// the values read compose a text that reads back to the same values and composes the same text,
// and the features summary of the form file's values is the one the request holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mail/mail_reading.h"
#include "request/features_summary.h"
#include "request/request_reading.h"
#include "text/text_catalogue.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TextCatalogue chinese(0);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text = bytes;
    if (LooksLikeMail(bytes)) {
        ReadMail mail;
        std::string error;
        if (!ReadMailMessage(bytes, mail, error)) {
            Check(!error.empty());
            return 0;
        }
        text = mail.m_body;
    }
    const wxString whole = wxString::FromUTF8(text.data(), text.size());
    ReadRequestValues values;
    RequestReadError error;
    if (!ReadRequestText(whole, values, error)) {
        Check(!error.m_reason.empty() && error.m_line >= 0);
        return 0;
    }
    Check(Summary(values, chinese) == values.m_form.features);
    const wxString composed = ComposeRequestText(values.m_form, chinese, chinese);
    ReadRequestValues again;
    Check(ReadRequestText(composed, again, error));
    Check(ComposeRequestText(again.m_form, chinese, chinese) == composed);
    Check(again.m_features == values.m_features && again.m_safeCopy == values.m_safeCopy &&
          again.m_copySnapshot == values.m_copySnapshot);
    return 0;
}
