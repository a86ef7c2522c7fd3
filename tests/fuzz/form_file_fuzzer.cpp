// Any bytes as the form file of `machine-code request --form FILE`. What it takes must be what a
// form holds (form_rules.h), each text value as its bytes stand in the file (an overlong "/" is
// no "/"), and the request composed from it must be whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/request_options.h"
#include "form_rules.h"

namespace {

std::string g_formFile;

bool ReadFormFile(const wxString&, std::string& bytes, std::string&)
{
    bytes = g_formFile;
    return true;
}

// The values of the form that are text as the user gives it (the others are a choice of a few).
std::vector<wxString> TextValues(const RequestInput& input)
{
    const RequestForm& f = input.m_form;
    return {f.userName,
            f.reseller,
            f.version,
            f.purePrinter,
            f.liveHp,
            f.sharp,
            f.kyocera,
            f.toshiba,
            f.km,
            f.lexmark,
            f.complexHp,
            f.xerox,
            f.riso,
            f.aurora,
            f.panels,
            f.offlinePanels,
            f.cardReaders,
            f.nodeServers,
            f.remoteNodes,
            input.m_safeCopy,
            input.m_copySnapshot,
            input.m_replyAddress,
            input.m_machineCode.value_or(wxString())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using form_rules::Check;
    static const TextCatalogue chinese(0);
    g_formFile.assign(reinterpret_cast<const char*>(data), size);
    RequestCommand command;
    wxString error;
    if (!ParseRequestCommand({"--form", "form.txt"}, command, error, ReadFormFile)) {
        Check(!error.empty());
        return 0;
    }
    const RequestInput& input = command.m_input;
    const RequestInput defaults;
    const std::vector<wxString> values = TextValues(input), given = TextValues(defaults);
    for (std::size_t i = 0; i < values.size(); ++i) {
        form_rules::CheckValue(values[i]);
        // A value that is not the default one came from the file, as its bytes stand there.
        if (values[i] != given[i])
            Check(g_formFile.find(WideToUtf8(ToU16(values[i]))) != std::string::npos);
    }
    wxString count;
    if (FindCountOutOfRange(input, count))
        return 0;
    MissingValue missing = MissingValue::None;
    const wxString request = ComposeCheckedRequest(
        BuildRequestForm(input, chinese, input.m_machineCode ? *input.m_machineCode : wxString("CODE")), chinese,
        missing);
    if (missing == MissingValue::None)
        form_rules::CheckRequest(request);
    return 0;
}
