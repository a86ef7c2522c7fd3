/*
 * Parses the options of `machine-code request` into a RequestCommand and lists them for --help.
 * One table, kFormOptions, drives both parsing and listing: each entry gives an option's name, the
 * kind of value it takes and, for text and count values, a member pointer to the field it sets,
 * either in the form or in the input around it. ParseRequestCommand reads the arguments and puts a
 * --form file's entries ahead of the command line's, so the command line's values overwrite them.
 * It then rejects control characters and hands each value to SetFormValue. FindCountOutOfRange and
 * BuildRequestForm work on the filled input, checking counts against the largest one and turning
 * the chosen features and copy counts into the form's features summary.
 */
#include "cli/request_options.h"

#include <algorithm>

#include "cli/form_file.h"
#include "request/count_field.h"
#include "request/features_summary.h"

namespace {

// SetFormValue switches on the kind to check and store a value; only Text and Count use the member
// pointers.
enum class ValueKind { Text, Count, Product, LicenceType, Features, MachineCode };

// One value of the form: its option name, what it takes, where it goes (a field of the form, or
// of the input around it, for a Text or Count value), and its help.
struct FormOption {
    const char* m_name;
    ValueKind m_kind;
    // In every table entry of kind Text or Count exactly one of the two pointers is set, and it
    // picks the destination; both are null for every other kind.
    wxString RequestForm::*m_field;
    wxString RequestInput::*m_inputField;
    const char* m_value;
    const char* m_help;
};

// The order of this table is the order DescribeRequestOptions prints; a "\n" in a help text starts
// an indented continuation line.
const FormOption kFormOptions[] = {
    {"product", ValueKind::Product, nullptr, nullptr, "NAME", "tolvarin (the default) or meskaron"},
    {"licensee", ValueKind::Text, &RequestForm::userName, nullptr, "TEXT",
     "the authorized user's full name (required)"},
    {"reseller", ValueKind::Text, &RequestForm::reseller, nullptr, "TEXT", "the reseller's name (required)"},
    {"product-version", ValueKind::Text, &RequestForm::version, nullptr, "TEXT",
     "the authorized version, e.g. V3.0.0 (required)"},
    {"panels", ValueKind::Count, &RequestForm::panels, nullptr, "N", "panels"},
    {"offline-panels", ValueKind::Count, &RequestForm::offlinePanels, nullptr, "N", "offline panels"},
    {"pure-printers", ValueKind::Count, &RequestForm::purePrinter, nullptr, "N", "pure printers"},
    {"live-hp", ValueKind::Count, &RequestForm::liveHp, nullptr, "N", "live printers, HP"},
    {"sharp", ValueKind::Count, &RequestForm::sharp, nullptr, "N", "complex devices, Sharp"},
    {"kyocera", ValueKind::Count, &RequestForm::kyocera, nullptr, "N", "complex devices, Kyocera"},
    {"toshiba", ValueKind::Count, &RequestForm::toshiba, nullptr, "N", "complex devices, Toshiba"},
    {"km", ValueKind::Count, &RequestForm::km, nullptr, "N", "complex devices, KM"},
    {"lexmark", ValueKind::Count, &RequestForm::lexmark, nullptr, "N", "complex devices, Lexmark"},
    {"complex-hp", ValueKind::Count, &RequestForm::complexHp, nullptr, "N", "complex devices, HP"},
    {"xerox", ValueKind::Count, &RequestForm::xerox, nullptr, "N", "complex devices, Xerox"},
    {"riso", ValueKind::Count, &RequestForm::riso, nullptr, "N", "complex devices, Riso"},
    {"aurora", ValueKind::Count, &RequestForm::aurora, nullptr, "N", "complex devices, Aurora"},
    {"card-readers", ValueKind::Count, &RequestForm::cardReaders, nullptr, "N", "card readers"},
    {"node-servers", ValueKind::Count, &RequestForm::nodeServers, nullptr, "N", "node servers (default 1)"},
    {"remote-nodes", ValueKind::Count, &RequestForm::remoteNodes, nullptr, "N", "remote nodes"},
    {"features", ValueKind::Features, nullptr, nullptr, "LIST",
     "the optional features by their English or Chinese names, separated\n"
     "by \",\" or \";\"; \"defaults\" stands for the seven that a new window\n"
     "checks (the default), \"\" for none"},
    {"safe-copy", ValueKind::Count, nullptr, &RequestInput::m_safeCopy, "N", "the \"Safe copy\" count (default 0)"},
    {"copy-snapshot", ValueKind::Count, nullptr, &RequestInput::m_copySnapshot, "N",
     "the \"Copy snapshot\" count (default 0)"},
    {"licence-type", ValueKind::LicenceType, nullptr, nullptr, "NAME", "trial (the default) or standard"},
    {"reply-to", ValueKind::Text, nullptr, &RequestInput::m_replyAddress, "ADDRESS",
     "your mail address for the licence (required for --send)"},
    {"machine-code", ValueKind::MachineCode, nullptr, nullptr, "CODE",
     "the machine code to request for (default: this computer's;\n"
     "read-request gives a request's own)"},
};

// A linear, case-sensitive search by name; form, output, qr-png and lang are not in the table, so
// they return null here.
const FormOption* FindFormOption(const wxString& name)
{
    for (const FormOption& option : kFormOptions) {
        if (name == option.m_name)
            return &option;
    }
    return nullptr;
}

// A text given by the user, quoted for a message: control characters as \xNN (\u+NNNN for C1),
// so that none reaches the terminal; everything else, backslashes of Windows paths included, as
// it is.
wxString Quoted(const wxString& text)
{
    wxString out = "\"";
    for (wxUniChar c : text) {
        unsigned code = 0;
        if (FindControlCharacter(wxString(c), code))
            out += wxString::Format(code < 0x80 ? "\\x%02X" : "\\u+%04X", code);
        else
            out += c;
    }
    return out + "\"";
}

// The largest count, for the message: a count field's text past it reads as 0 (CountOf).
constexpr const char* kLargestCount = "2147483647";

bool IsDigits(const wxString& text)
{
    // An empty text passes, so an empty count is accepted and leaves the field empty; signs and
    // blanks fail.
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool ParseFeatures(const wxString& value, std::array<bool, kFeatureCount>& features, wxString& error)
{
    // Starting from none makes the list replace the default features rather than add to them;
    // turning ";" into "," lets one split handle both separators.
    features.fill(false);
    const auto& table = FeatureTable();
    wxString rest = value;
    rest.Replace(";", ",");
    size_t at = 0;
    // The `<=` lets the piece after a final comma be read; empty pieces, from ",,", a trailing
    // comma or "", are skipped, so "" selects no feature.
    while (at <= rest.length()) {
        size_t end = rest.find(',', at);
        if (end == wxString::npos)
            end = rest.length();
        wxString name = rest.substr(at, end - at);
        name.Trim(true);
        name.Trim(false);
        at = end + 1;
        if (name.empty())
            continue;
        if (IsSameIgnoringAsciiCase(name, "defaults")) {
            for (size_t i = 0; i < table.size(); ++i)
                features[i] = features[i] || table[i].onByDefault;
            continue;
        }
        const std::optional<size_t> found = FindFeature(name);
        if (!found) {
            error = "no feature is named " + Quoted(name) + " (machine-code --help lists them)";
            return false;
        }
        features[*found] = true;
    }
    return true;
}

// Sets one value of the form; false with `error` when the option does not take it.
bool SetFormValue(const FormOption& option, const wxString& value, RequestInput& input, wxString& error)
{
    const wxString name = wxString("--") + option.m_name;
    switch (option.m_kind) {
    case ValueKind::Count:
        // As the window's count fields take typed input: digits only (an empty field is empty).
        if (!IsDigits(value)) {
            error = name + " takes a number of digits only, not " + Quoted(value);
            return false;
        }
        // A count is stored as its digit text, like a Text value; its range is checked later by
        // FindCountOutOfRange.
        [[fallthrough]];
    case ValueKind::Text:
        if (option.m_field != nullptr)
            input.m_form.*option.m_field = value;
        else
            input.*option.m_inputField = value;
        return true;
    case ValueKind::Product: {
        // A product is matched by its ASCII name in any case, or exactly by either catalogue's
        // product text; tolvarin stores 0 and meskaron 1.
        const TextCatalogue chinese(0), english(1);
        if (IsSameIgnoringAsciiCase(value, "tolvarin") || value == english.ProductTolvarin() ||
            value == chinese.ProductTolvarin())
            input.m_form.product = 0;
        else if (IsSameIgnoringAsciiCase(value, "meskaron") || value == english.ProductMeskaron() ||
                 value == chinese.ProductMeskaron())
            input.m_form.product = 1;
        else {
            error = name + " takes tolvarin or meskaron, not " + Quoted(value);
            return false;
        }
        return true;
    }
    case ValueKind::LicenceType: {
        // Besides the ASCII names in any case, only the catalogue built with 0 is consulted; trial
        // stores 0 and standard 1.
        const TextCatalogue chinese(0);
        if (IsSameIgnoringAsciiCase(value, "trial") || value == chinese.Trial())
            input.m_form.licenceType = 0;
        else if (IsSameIgnoringAsciiCase(value, "standard") || value == chinese.Standard())
            input.m_form.licenceType = 1;
        else {
            error = name + " takes trial or standard, not " + Quoted(value);
            return false;
        }
        return true;
    }
    case ValueKind::Features: return ParseFeatures(value, input.m_features, error);
    case ValueKind::MachineCode:
        // As it stands: a request read back keeps its code even when the code is malformed.
        input.m_machineCode = value;
        return true;
    }
    return false;
}

}  // namespace

RequestInput::RequestInput()
{
    // These defaults match the help texts: one node server, and the features marked onByDefault;
    // the command line or the form file can replace either.
    m_form.nodeServers = "1";
    const auto& table = FeatureTable();
    for (size_t i = 0; i < table.size(); ++i)
        m_features[i] = table[i].onByDefault;
}

bool ParseRequestCommand(const std::vector<wxString>& arguments, RequestCommand& command, wxString& error,
                         bool (*readFile)(const wxString& path, std::string& bytes, std::string& reason))
{
    // The form's values in the order given; the form file's go first, so the command line wins.
    std::vector<std::pair<const FormOption*, wxString>> values;
    std::optional<wxString> formFile;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const wxString& argument = arguments[i];
        // Anything not starting with "--" is rejected, unless it is read as the value of the
        // option before it.
        if (!argument.StartsWith("--")) {
            error = "unexpected argument " + Quoted(argument) + " (options start with --)";
            return false;
        }
        wxString name = argument.substr(2);
        std::optional<wxString> value;
        // The name ends at the first '=', so "--licensee=A=B" sets the licensee to "A=B", and
        // "--licensee=" gives an empty value rather than a missing one.
        const size_t equals = name.find('=');
        if (equals != wxString::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        // Only copy, send and qr are flags, and they take no value.
        if (!RequestOptionTakesValue(name)) {
            if (name != "copy" && name != "send" && name != "qr") {
                error = "unknown option " + Quoted("--" + name) + " of request (see machine-code --help)";
                return false;
            }
            if (value) {
                error = "--" + name + " takes no value";
                return false;
            }
            (name == "copy" ? command.m_copy : name == "send" ? command.m_send : command.m_qr) = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                error = "--" + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it is, so "--licensee --send" sets the licensee
            // to "--send".
            value = arguments[++i];
        }
        // A repeated --form, --output, --qr-png or --lang keeps its last value.
        if (name == "form") {
            formFile = *value;
        } else if (name == "output") {
            if (value->empty()) {
                error = "--output needs a file name";
                return false;
            }
            command.m_outputFile = *value;
        } else if (name == "qr-png") {
            if (value->empty()) {
                error = "--qr-png needs a file name";
                return false;
            }
            command.m_qrPngFile = *value;
        } else if (name == "lang") {
            if (*value == "zh")
                command.m_language = 0;
            else if (*value == "en")
                command.m_language = 1;
            else {
                error = "--lang takes zh or en, not " + Quoted(*value);
                return false;
            }
        } else {
            // The name is in the table here, since RequestOptionTakesValue passed and the other
            // names it accepts were handled above.
            values.emplace_back(FindFormOption(name), *value);
        }
    }
    // The form file is read only after every argument is parsed, through the caller's readFile.
    if (formFile) {
        std::string bytes, reason;
        if (!readFile(*formFile, bytes, reason)) {
            error = "cannot read the form file " + Quoted(*formFile) + ": " + wxString::FromUTF8(reason);
            return false;
        }
        std::vector<FormFileEntry> entries;
        wxString problem;
        if (!ParseFormFile(bytes, entries, problem)) {
            error = Quoted(*formFile) + ", " + problem;
            return false;
        }
        std::vector<std::pair<const FormOption*, wxString>> fromFile;
        for (const FormFileEntry& entry : entries) {
            // A form file's keys are the option names without "--"; an unknown key is reported
            // with its line number.
            const FormOption* option = FindFormOption(entry.m_key);
            if (option == nullptr) {
                error = wxString::Format("%s, line %d: unknown key %s", Quoted(*formFile), entry.m_line,
                                         Quoted(entry.m_key));
                return false;
            }
            fromFile.emplace_back(option, entry.m_value);
        }
        // Values are applied in order, so a later one for the same option wins: product=meskaron
        // in the file and --product tolvarin on the command line give tolvarin, and a later
        // features list replaces the earlier one whole.
        values.insert(values.begin(), fromFile.begin(), fromFile.end());
    }
    for (const auto& [option, value] : values) {
        // The form file's lines have been checked already, with their numbers.
        unsigned control = 0;
        if (FindControlCharacter(value, control)) {
            error =
                wxString::Format("--%s: a control character (U+%04X) in the value; no field of the window holds one",
                                 option->m_name, control);
            return false;
        }
        // The first value that fails stops parsing, and the values before it stay set in the
        // command's input.
        if (!SetFormValue(*option, value, command.m_input, error))
            return false;
    }
    return true;
}

bool RequestOptionTakesValue(const wxString& name)
{
    return FindFormOption(name) != nullptr || name == "form" || name == "output" || name == "qr-png" || name == "lang";
}

wxString QuoteForMessage(const wxString& text)
{
    return Quoted(text);
}

bool FindCountOutOfRange(const RequestInput& input, wxString& error)
{
    for (const FormOption& option : kFormOptions) {
        if (option.m_kind != ValueKind::Count)
            continue;
        // The value is read from the same field that SetFormValue filled for this entry.
        const wxString& value = option.m_field != nullptr ? input.m_form.*option.m_field : input.*option.m_inputField;
        // Digits only, as the options take them: past the largest count exactly when the shared
        // count reader takes a text that is not all zeros for 0.
        if (CountOf(value) == 0 && value.find_first_not_of('0') != wxString::npos) {
            // "2147483648" reads as 0 but holds a digit other than '0', so it is reported; "000"
            // and an empty field read as 0 and pass. Only the first count out of range, in table
            // order, is reported.
            error = wxString::Format("--%s: %s is more than the largest count, %s", option.m_name, Quoted(value),
                                     kLargestCount);
            return true;
        }
    }
    return false;
}

RequestForm BuildRequestForm(const RequestInput& input, const TextCatalogue& texts, const wxString& machineCode)
{
    // The form starts as the input's own, and its features and machine code are overwritten.
    RequestForm form = input.m_form;
    std::vector<wxString> checked;
    const auto& table = FeatureTable();
    // Labels of the checked features come in table order and in the catalogue's language, through
    // its member function pointers.
    for (size_t i = 0; i < table.size(); ++i) {
        if (input.m_features[i])
            checked.push_back((texts.*table[i].label)());
    }
    const std::vector<FeatureCount> counts = {
        {texts.SafeCopy(), input.m_safeCopy},
        {texts.CopySnapshot(), input.m_copySnapshot},
    };
    form.features = BuildFeaturesSummary(checked, counts, texts.CountUnit());
    form.machineCode = machineCode;
    return form;
}

std::string DescribeRequestOptions()
{
    std::string out;
    for (const FormOption& option : kFormOptions) {
        std::string line = std::string("  --") + option.m_name + " " + option.m_value;
        std::string help = option.m_help;
        // The help column starts at 26, or one space past a longer name and value; "  --product
        // NAME" is 16 characters and gets 10 spaces.
        line.resize(std::max<size_t>(line.size() + 1, 26), ' ');
        size_t at = 0;
        for (;;) {
            const size_t end = help.find('\n', at);
            out += line + help.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
            if (end == std::string::npos)
                break;
            at = end + 1;
            // Each continuation line of a help text is indented to the same column of 26.
            line = std::string(26, ' ');
        }
    }
    return out;
}
