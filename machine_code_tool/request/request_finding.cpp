#include "request/request_finding.h"

#include <utility>

namespace {

constexpr wxChar kNoBreakSpace = 0x00A0;
constexpr wxChar kIdeographicSpace = 0x3000;

// A code broken by a mail program: its lines are as long as the width it wraps at. Narrower
// first lines are taken as whole (a code shorter than any wrap width is never broken), and a
// code of more lines than this is none the tool makes.
constexpr std::size_t kMinWrapWidth = 40;
constexpr std::size_t kMaxCodeLines = 16;

// The most lines a broken features or 复合机数 line is joined from: 33 features at the narrowest
// width mail programs wrap at.
constexpr std::size_t kMaxBrokenLines = 32;

// After "机器码:", at most this many blank lines are looked past for a whole code (doubled line
// breaks leave one).
constexpr int kMaxBlankLinesBeforeCode = 3;

bool IsBlankCharacter(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == kNoBreakSpace || c == kIdeographicSpace;
}

bool IsBlank(const wxString& text)
{
    for (wxUniChar c : text) {
        if (!IsBlankCharacter(c))
            return false;
    }
    return true;
}

bool IsBase64Text(const wxString& text)
{
    if (text.empty())
        return false;
    for (wxUniChar c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter && c != '+' && c != '/' && c != '=')
            return false;
    }
    return true;
}

// A line of the text: its number, its quoting depth and what follows the quote marks.
struct Line {
    int m_number = 0;
    int m_depth = 0;
    wxString m_content;
};

// Quote marks as mail programs write them: ">" repeated, each possibly followed by one space
// (">> ", "> > ", ">"); one space after the last is part of the quoting.
Line SplitQuoting(const wxString& line, int number)
{
    Line out;
    out.m_number = number;
    size_t at = 0;
    while (at < line.length() && line[at] == '>') {
        ++out.m_depth;
        ++at;
        if (at + 1 < line.length() && line[at] == ' ' && line[at + 1] == '>')
            ++at;
    }
    if (out.m_depth > 0 && at < line.length() && line[at] == ' ')
        ++at;
    out.m_content = line.substr(at);
    return out;
}

std::vector<Line> SplitLines(const wxString& whole)
{
    wxString text = whole;
    if (text.StartsWith(L"\uFEFF"))
        text.erase(0, 1);
    std::vector<Line> lines;
    wxString current;
    int number = 1;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (c != '\n' && c != '\r') {
            current += c;
            continue;
        }
        if (c == '\r') {
            wxString::const_iterator next = it;
            ++next;
            if (next != text.end() && *next == '\n')
                it = next;
        }
        lines.push_back(SplitQuoting(current, number++));
        current.clear();
    }
    lines.push_back(SplitQuoting(current, number));
    return lines;
}

// The leading blanks of a line.
wxString IndentOf(const wxString& content)
{
    size_t end = 0;
    while (end < content.length() && IsBlankCharacter(content[end]))
        ++end;
    return content.substr(0, end);
}

// The labels that hold a space, which mail programs turn into U+00A0 or U+3000.
const std::vector<wxString>& LabelsWithSpace()
{
    static const std::vector<wxString> labels = [] {
        std::vector<wxString> out;
        for (const wxString& label : RequestLineLabels()) {
            if (label.find(' ') != wxString::npos)
                out.push_back(label);
        }
        return out;
    }();
    return labels;
}

// Whether `line` begins with `label`, its one space possibly another blank; that blank in `space`.
bool MatchesLabel(const wxString& line, const wxString& label, wxUniChar& space)
{
    if (line.length() < label.length())
        return false;
    space = ' ';
    for (size_t i = 0; i < label.length(); ++i) {
        if (label[i] == ' ') {
            if (line[i] != ' ' && line[i] != kNoBreakSpace && line[i] != kIdeographicSpace)
                return false;
            space = line[i];
        } else if (line[i] != label[i]) {
            return false;
        }
    }
    return true;
}

bool IsProductLine(const Line& line)
{
    wxUniChar space;
    return MatchesLabel(line.m_content.substr(IndentOf(line.m_content).length()), kProductLabel, space);
}

// The complex-device label without its space: what is left of its line without brands when a
// mail program drops trailing blanks.
wxString BareComplexDevicesLabel()
{
    wxString label = kComplexDevicesLabel;
    label.RemoveLast();
    return label;
}

// Builds one found request from the lines at `begin` on; returns the index of the first line
// after it.
class Finder {
public:
    Finder(const std::vector<Line>& lines, WholeMachineCodeCheck isWholeCode)
        : m_lines(lines), m_isWholeCode(isWholeCode)
    {}

    size_t Find(size_t begin, FoundRequest& found);

private:
    bool Fail(FoundRequest& found, int line, const wxString& reason)
    {
        if (found.m_error.m_reason.empty()) {
            found.m_error.m_line = line;
            found.m_error.m_reason = reason;
        }
        return false;
    }
    // The line's content without the request's indent and without trailing blanks; false when
    // its indent is another.
    bool Unindent(const Line& line, FoundRequest& found, wxString& out);
    void MendLabelSpace(wxString& text, FoundRequest& found);
    size_t FindCode(size_t labelLine, FoundRequest& found, wxString& code, size_t& first);
    void JoinBrokenLine(size_t& i, wxString& text, FoundRequest& found);
    bool SameQuoting(size_t i) const { return i < m_lines.size() && m_lines[i].m_depth == m_depth; }
    // Whether line `i` is one of the request's quoting: quoted as it is, or blank between two
    // lines that are (mail programs write a quoted blank line as ">", or as nothing at all).
    bool InRequest(size_t i) const;

    const std::vector<Line>& m_lines;
    WholeMachineCodeCheck m_isWholeCode;
    int m_depth = 0;
    wxString m_indent;
    bool m_noBreakLabel = false;  // a label's space arrived as U+00A0
};

bool Finder::Unindent(const Line& line, FoundRequest& found, wxString& out)
{
    const wxString indent = IndentOf(line.m_content);
    if (indent != m_indent) {
        Fail(found, line.m_number,
             m_indent.empty()
                 ? wxString("indented, unlike the line the request begins on")
                 : wxString::Format("not indented as the line the request begins on (line %d) is", found.m_firstLine));
        return false;
    }
    out = line.m_content.substr(indent.length());
    size_t end = out.length();
    while (end > 0 && IsBlankCharacter(out[end - 1]))
        --end;
    const wxString trailing = out.substr(end);
    out.Truncate(end);
    if (out != BareComplexDevicesLabel()) {
        if (!trailing.empty())
            found.m_repairs |= kRepairTrailingSpace;
        MendLabelSpace(out, found);
        return true;
    }
    // The 复合机数 line without brands ends in its label's space: the first of the blanks, or
    // dropped with them.
    if (trailing.empty() || trailing[0] == '\t')
        found.m_repairs |= kRepairRestoredSpace;
    if (trailing.length() > 1 || (!trailing.empty() && trailing[0] == '\t'))
        found.m_repairs |= kRepairTrailingSpace;
    if (!trailing.empty() && trailing[0] != '\t') {
        out += trailing[0];
        MendLabelSpace(out, found);
    }
    out = kComplexDevicesLabel;
    return true;
}

void Finder::MendLabelSpace(wxString& text, FoundRequest& found)
{
    for (const wxString& label : LabelsWithSpace()) {
        wxUniChar space;
        if (!MatchesLabel(text, label, space))
            continue;
        if (space == kNoBreakSpace) {
            found.m_repairs |= kRepairNoBreakSpace;
            m_noBreakLabel = true;
        } else if (space == kIdeographicSpace) {
            found.m_repairs |= kRepairIdeographicSpace;
        }
        text = label + text.substr(label.length());
        return;
    }
}

bool BeginsWithAny(const wxString& text, const std::vector<wxString>& labels)
{
    for (const wxString& label : labels) {
        if (text.StartsWith(label))
            return true;
    }
    return false;
}

const std::vector<wxString>& BrandLabels()
{
    static const std::vector<wxString> labels = [] {
        std::vector<wxString> out;
        for (const CountPiece& piece : ComplexDevicePieces())
            out.emplace_back(piece.m_label);
        return out;
    }();
    return labels;
}

// A line that a mail program broke where the composition writes none, which `text` (the line at
// `i`, mended) begins: the features line, whose list holds no blank (so a break took nothing
// away) up to the "】" that ends it, and the 复合机数 line, which a line goes on that begins
// with a brand, or any line when it ends within a brand's count. Joins the lines that go on,
// moving `i` to the last of them.
void Finder::JoinBrokenLine(size_t& i, wxString& text, FoundRequest& found)
{
    const bool features = text.StartsWith(kFeaturesLabel);
    if (!features && !text.StartsWith(kComplexDevicesLabel))
        return;
    static const std::vector<wxString> lineLabels = RequestLineLabels();
    for (size_t joined = 0; joined < kMaxBrokenLines && SameQuoting(i + 1); ++joined) {
        const wxString& content = m_lines[i + 1].m_content;
        if (IsBlank(content) || IndentOf(content) != m_indent)
            return;
        wxString piece = content.substr(m_indent.length());
        const size_t length = piece.length();
        while (!piece.empty() && IsBlankCharacter(piece.Last()))
            piece.RemoveLast();
        // The line ends within a "【...】" (or, for the features, before the list's "】"), or the
        // next begins with a brand.
        const bool open = !text.EndsWith(kClose) && text != kComplexDevicesLabel && !BeginsWithAny(piece, lineLabels);
        if (!open && (features || !BeginsWithAny(piece, BrandLabels())))
            return;
        if (piece.length() != length)
            found.m_repairs |= kRepairTrailingSpace;
        text += piece;
        found.m_repairs |= kRepairBrokenLine;
        ++i;
    }
}

// The machine code after the "机器码:" line at `labelLine`: the line after it whatever it holds,
// joined with the lines a mail program broke it into; after blank lines only a whole code.
// Returns the index of the code's last line (`labelLine` when there is no code), and in `first`
// that of its first.
size_t Finder::FindCode(size_t labelLine, FoundRequest& found, wxString& code, size_t& first)
{
    first = labelLine + 1;
    int blanks = 0;
    while (InRequest(first) && IsBlank(m_lines[first].m_content) && blanks < kMaxBlankLinesBeforeCode) {
        ++first;
        ++blanks;
    }
    if (!SameQuoting(first) || IsBlank(m_lines[first].m_content))
        return labelLine;
    if (IndentOf(m_lines[first].m_content) != m_indent) {
        if (blanks == 0) {
            wxString ignored;
            Unindent(m_lines[first], found, ignored);
        }
        return labelLine;
    }
    // The pieces, each but the last as long as the first, and none longer.
    std::vector<wxString> pieces;
    for (size_t i = first; SameQuoting(i) && pieces.size() < kMaxCodeLines; ++i) {
        if (IndentOf(m_lines[i].m_content) != m_indent)
            break;
        wxString piece = m_lines[i].m_content.substr(m_indent.length());
        while (!piece.empty() && IsBlankCharacter(piece.Last()))
            piece.RemoveLast();
        if (!pieces.empty() && (!IsBase64Text(piece) || piece.length() > pieces[0].length() ||
                                pieces.back().length() != pieces[0].length()))
            break;
        pieces.push_back(piece);
        if (pieces.size() == 1 && (!IsBase64Text(piece) || piece.length() < kMinWrapWidth))
            break;
    }
    // The longest join that is a whole code. A line as wide as the first after it is where the
    // code went on: a join that leaves it out is a code by chance.
    size_t taken = 0;
    wxString joined;
    for (size_t n = 1; n <= pieces.size(); ++n) {
        joined += pieces[n - 1];
        if (m_isWholeCode(joined)) {
            taken = n;
            code = joined;
        }
    }
    if (taken == 0 && blanks > 0)
        return labelLine;  // what follows the blank lines is no code: the code is empty
    if (pieces.size() > 1 && (taken == 0 || (taken < pieces.size() && pieces[taken].length() == pieces[0].length())))
        Fail(found, m_lines[first + (taken == 0 ? 1 : taken)].m_number,
             "the machine code seems to go on on this line (broken by a mail program), but its lines do not join "
             "into a machine code");
    if (taken == 0) {
        taken = 1;
        code = pieces[0];
    }
    if (blanks > 0)
        found.m_repairs |= kRepairBlankLines;
    if (taken > 1)
        found.m_repairs |= kRepairBrokenCode;
    // Only the pieces taken count; a later one with blanks after it is no part of the code.
    for (size_t n = 0; n < taken; ++n) {
        if (m_lines[first + n].m_content.length() != m_indent.length() + pieces[n].length())
            found.m_repairs |= kRepairTrailingSpace;
    }
    return first + taken - 1;
}

bool Finder::InRequest(size_t i) const
{
    if (SameQuoting(i))
        return true;
    for (size_t next = i; next < m_lines.size() && next < i + kMaxBlankLinesBeforeCode; ++next) {
        if (!IsBlank(m_lines[next].m_content))
            return SameQuoting(next);
    }
    return false;
}

size_t Finder::Find(size_t begin, FoundRequest& found)
{
    const Line& start = m_lines[begin];
    m_depth = start.m_depth;
    m_indent = IndentOf(start.m_content);
    m_noBreakLabel = false;
    found.m_firstLine = start.m_number;
    found.m_quoteDepth = m_depth;
    if (m_depth > 0)
        found.m_repairs |= kRepairQuoted;
    if (!m_indent.empty())
        found.m_repairs |= kRepairIndent;

    // The lines up to the code label, blank runs dropped but the one before the label.
    std::vector<std::pair<wxString, int>> lines;
    int blankRun = 0, firstBlank = 0;
    size_t i = begin;
    size_t last = begin;
    bool codeLabel = false;
    for (; InRequest(i) && (i == begin || !IsProductLine(m_lines[i])); ++i) {
        const Line& line = m_lines[i];
        last = i;
        if (IsBlank(line.m_content)) {
            if (blankRun++ == 0)
                firstBlank = line.m_number;
            continue;
        }
        wxString text;
        if (!Unindent(line, found, text)) {
            text = line.m_content;  // read as it stands; the indent is what is wrong
        }
        if (blankRun > 0) {
            if (text == kMachineCodeLabel) {
                lines.emplace_back(wxString(), firstBlank);
                if (blankRun > 1)
                    found.m_repairs |= kRepairBlankLines;
            } else {
                found.m_repairs |= kRepairBlankLines;
            }
            blankRun = 0;
        }
        JoinBrokenLine(i, text, found);
        last = i;
        lines.emplace_back(text, line.m_number);
        if (text == kMachineCodeLabel) {
            codeLabel = true;
            break;
        }
    }
    if (codeLabel) {
        wxString code;
        size_t codeFirst = 0;
        const size_t codeEnd = FindCode(i, found, code, codeFirst);
        // An empty code is an empty line after the label, as the composition writes it.
        lines.emplace_back(code, m_lines[codeEnd > i ? codeFirst : i].m_number);
        last = codeEnd;
        i = codeEnd + 1;
    } else {
        // The request ends without its code label: the blank lines at its end are none of it.
        while (last > begin && IsBlank(m_lines[last].m_content))
            --last;
        if (i < m_lines.size() && !SameQuoting(i) && !IsBlank(m_lines[i].m_content))
            Fail(found, m_lines[i].m_number,
                 wxString::Format("quoted otherwise than the line the request begins on (line %d)", found.m_firstLine));
    }
    found.m_lastLine = m_lines[last].m_number;

    // A value with U+00A0 keeps it unless the labels show that every space became one.
    for (auto& [text, number] : lines) {
        if (m_noBreakLabel && text.find(kNoBreakSpace) != wxString::npos) {
            text.Replace(wxString(kNoBreakSpace), " ");
            found.m_repairs |= kRepairNoBreakSpace;
        }
        if (!found.m_text.empty() || !found.m_lineOf.empty())
            found.m_text += '\n';
        found.m_text += text;
        found.m_lineOf.push_back(number);
    }
    return i;
}

}  // namespace

std::vector<std::string> RepairNames(unsigned repairs)
{
    static const char* const names[] = {"quoted",         "indent",         "trailing-space",
                                        "restored-space", "no-break-space", "ideographic-space",
                                        "blank-lines",    "broken-code",    "broken-line"};
    std::vector<std::string> out;
    for (unsigned bit = 0; bit < sizeof names / sizeof names[0]; ++bit) {
        if ((repairs & (1u << bit)) != 0)
            out.emplace_back(names[bit]);
    }
    return out;
}

std::vector<FoundRequest> FindRequests(const wxString& text, WholeMachineCodeCheck isWholeCode)
{
    const std::vector<Line> lines = SplitLines(text);
    std::vector<FoundRequest> found;
    Finder finder(lines, isWholeCode);
    size_t i = 0;
    while (i < lines.size()) {
        if (!IsProductLine(lines[i])) {
            ++i;
            continue;
        }
        found.emplace_back();
        i = finder.Find(i, found.back());
    }
    return found;
}

bool ReadFoundRequest(const FoundRequest& found, ReadRequestValues& values, RequestReadError& error)
{
    if (!found.m_error.m_reason.empty()) {
        error = found.m_error;
        return false;
    }
    if (ReadRequestText(found.m_text, values, error))
        return true;
    if (error.m_line > 0 && static_cast<size_t>(error.m_line) <= found.m_lineOf.size())
        error.m_line = found.m_lineOf[static_cast<size_t>(error.m_line) - 1];
    return false;
}
