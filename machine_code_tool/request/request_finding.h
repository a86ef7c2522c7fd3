// The request found in a text as it arrives: pasted into a mail of the customer's own, quoted in a
// reply, forwarded inline with a header block before it and a signature after it, or damaged on
// the way by mail programs. The finder brings each request it finds back to the text that the
// composition wrote, and says exactly what it mended; what it cannot bring back exactly it
// refuses, naming the line.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "request/request_reading.h"

// What the finder mends: each a kind of damage that mail programs do to text, none of them able
// to change a value the customer typed (flags, in the order RepairNames lists them).
enum RequestRepair : unsigned {
    // Every line of the request quoted as a reply quotes it: the same number of ">" on each (with
    // or without a space after them).
    kRepairQuoted = 1u << 0,
    // The same blanks (spaces, tabs, U+00A0, U+3000) before every line of the request.
    kRepairIndent = 1u << 1,
    // Blanks after the end of a line: no value ends a line, a "】" or a label does.
    kRepairTrailingSpace = 1u << 2,
    // The space that ends the 复合机数 line without brands, which a mail program dropped as a
    // trailing blank.
    kRepairRestoredSpace = 1u << 3,
    // U+00A0 (a web mail's NBSP) for a space: in a label; in a value too when the labels show
    // that the whole text went through that change (a value that holds U+00A0 while the labels
    // have their spaces keeps it).
    kRepairNoBreakSpace = 1u << 4,
    // U+3000 for the space of a label (in a value, U+3000 is a character of the value).
    kRepairIdeographicSpace = 1u << 5,
    // Blank lines where the composition writes none, or several where it writes one (doubled
    // line breaks).
    kRepairBlankLines = 1u << 6,
    // The machine code broken over several lines at the width a mail program wraps at.
    kRepairBrokenCode = 1u << 7,
    // The features line broken over several lines (its list holds no blank that a break could
    // have taken, and ends in "】"), or the 复合机数 line broken between its brands (the lines
    // after it begin with a brand, which no line of the composition does) or within one's count.
    kRepairBrokenLine = 1u << 8,
};

// The names of the repairs in `repairs`, in flag order: "quoted", "indent", "trailing-space",
// "restored-space", "no-break-space", "ideographic-space", "blank-lines", "broken-code",
// "broken-line".
std::vector<std::string> RepairNames(unsigned repairs);

// One request found in a text.
struct FoundRequest {
    int m_firstLine = 0;  // the line of the text that the request begins on (its product line), 1-based
    int m_lastLine = 0;   // the last line of the text that belongs to it
    int m_quoteDepth = 0;
    unsigned m_repairs = 0;  // RequestRepair flags
    // The request's lines as the composition wrote them, joined by line feeds, and for each of
    // them the line of the text it came from.
    wxString m_text;
    std::vector<int> m_lineOf;
    // Set (a line of the text, or 0, and the reason) when the lines cannot be brought back to a
    // composition's text exactly; m_text is then what could be.
    RequestReadError m_error;
};

// Whether a text is a whole machine code, as the line after "机器码:" holds it: the finder joins
// a code broken over lines only into one that passes.
using WholeMachineCodeCheck = bool (*)(const wxString& code);

// The requests in `text` (line ends LF, CRLF or CR; a byte order mark at the start), in the
// order they begin. A request begins at a line that begins, after its quoting and indent, with
// the product label ("授权产品 【", its space possibly U+00A0 or U+3000); it takes the lines of
// that quoting up to its machine code (the line after "机器码:", or one broken over several
// lines that `isWholeCode` accepts joined; after blank lines only a whole code), or up to a line
// of other quoting, another product line or the end of the text. Text before and after is no
// part of it. The work is linear in the text's length.
std::vector<FoundRequest> FindRequests(const wxString& text, WholeMachineCodeCheck isWholeCode);

// Reads a found request into the form's values (ReadRequestText on its text). False with the
// error, its line that of the text the request was found in (0 when the request ends early).
bool ReadFoundRequest(const FoundRequest& found, ReadRequestValues& values, RequestReadError& error);
