// The inverse of the request composition: a request text taken apart into the form's values that
// compose it again, byte for byte. For the vendor's side, where requests arrive as text and a
// value typed again by hand is a wrong licence.
#pragma once

#include <array>
#include <vector>

#include <wx/string.h>

#include "request/feature_table.h"
#include "request/request_text.h"

// What a request says, as the form's values. The composition of `m_form` (with the features
// summary that `m_features`, `m_safeCopy` and `m_copySnapshot` give in any language) is the text
// that was read, with line feeds for its line ends and without the blank lines around it.
struct ReadRequestValues {
    // Every value but the features summary as the request holds it; `features` is the request's
    // (Chinese) summary, `machineCode` the text of the line after "机器码:", empty when none.
    RequestForm m_form;
    std::array<bool, kFeatureCount> m_features{};  // in feature-table order
    wxString m_safeCopy;                           // the count as written; empty when not listed
    wxString m_copySnapshot;
};

// Why a text is not a request the composition writes: the first line that does not fit (1 for
// the first line of the text as given; 0 when the text ends too early) and why, in English.
struct RequestReadError {
    int m_line = 0;
    wxString m_reason;
};

// The longest text ReadRequestText takes, in characters: a request of the longest values a form
// holds is a few kilobytes, and anything past this is not one.
constexpr std::size_t kMaxRequestTextLength = std::size_t{256} * 1024;

// Reads a request text as "Copy to clipboard", --output or a mail body give it: line ends LF or
// CRLF, an optional byte order mark (U+FEFF) at the start, blank lines (nothing but white space)
// before and after. The lines must be those the composition writes, in its order: the fixed
// labels, a known product, no field twice, counts of digits that read as non-zero, features
// listed by their Chinese names in the table's order, then the machine code line, and no control
// character (C0, DEL, C1) in any of them, as no field of the window holds one. Returns false
// with the first line that does not fit; a message quotes a line with its control characters
// escaped. The licensee of a Trial request is what stands before
// "(试用授权)"; when that would leave it empty, the request is read as a Standard one whose
// licensee ends in it, which composes the same text.
bool ReadRequestText(const wxString& text, ReadRequestValues& values, RequestReadError& error);

// The labels that the request's lines begin with, in the order the composition writes them (the
// brands of the 复合机数 line, which follow its label, are not among them; nor is the blank line).
std::vector<wxString> RequestLineLabels();

// A line's text for a message, in double quotes: at most 40 characters ("..." after them), never
// half of a UTF-16 pair, its control characters and backslashes escaped as Printable does
// (common/byte_text.h), so that what a text holds never reaches the terminal raw.
wxString QuoteLineForMessage(const wxString& line);
