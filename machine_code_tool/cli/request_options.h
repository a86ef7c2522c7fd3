// The options of `machine-code request`: the window's form as command-line options (or form file
// keys), and what to do with the request.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "request/feature_table.h"
#include "request/request_text.h"
#include "text/text_catalogue.h"

// The form as a new window starts it, changed by the options: the first product, "Trial", node
// servers 1, both feature counts 0, the seven default features, everything else empty.
struct RequestInput {
    RequestInput();

    RequestForm m_form;                            // every value but the features summary and the machine code
    std::array<bool, kFeatureCount> m_features{};  // in feature-table order
    wxString m_safeCopy = "0";
    wxString m_copySnapshot = "0";
    wxString m_replyAddress;
    // The code the request is for (--machine-code); this computer's when not given.
    std::optional<wxString> m_machineCode;
};

struct RequestCommand {
    RequestInput m_input;
    std::optional<int> m_language;  // --lang: 0 Chinese, 1 English; else the user's UI language
    std::optional<wxString> m_outputFile;
    std::optional<wxString> m_qrPngFile;  // --qr-png: the QR code as a PNG picture
    bool m_copy = false;
    bool m_send = false;
    bool m_qr = false;
};

// Parses the arguments after "request". "--option value" and "--option=value" are the same; a
// form file (--form FILE) gives values under the same names, which options on the command line
// override wherever they stand. Returns false with `error` (English, for standard error) for
// anything it does not understand, and for a value holding a control character (a line break
// would add lines to the request). `readFile` reads a form file's bytes; false, with the reason,
// when it cannot.
bool ParseRequestCommand(const std::vector<wxString>& arguments, RequestCommand& command, wxString& error,
                         bool (*readFile)(const wxString& path, std::string& bytes, std::string& reason));

// Whether the option "--`name`" of `request` takes a value ("--name value" or "--name=value").
bool RequestOptionTakesValue(const wxString& name);

// Whether a count of `input` is past the signed 32-bit range (2147483647), with `error` naming it.
// The window reads such a count as 0 and leaves it out of the request; the command line says so
// instead of sending a request without it.
bool FindCountOutOfRange(const RequestInput& input, wxString& error);

// `text` in double quotes for a message, its control characters escaped (\x1B): a path or a value
// the user gave, shown back without anything in it reaching the terminal as a command.
wxString QuoteForMessage(const wxString& text);

// The form for composing: the features summary built in the catalogue's language as the window
// builds it from its checkboxes and counts, and the machine code given.
RequestForm BuildRequestForm(const RequestInput& input, const TextCatalogue& texts, const wxString& machineCode);

// The option names of the form's values, with their meaning, for --help.
std::string DescribeRequestOptions();
