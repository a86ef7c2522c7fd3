/*
 * Turns HTML into the plain text a mail reader shows, in one forward scan. Renderer keeps a cursor
 * m_at into the input; Render looks at the byte there and hands '<' to Markup (and from it Tag),
 * '&' to Reference, and white space or runs of other bytes to Text, each of which moves the cursor
 * on. Text builds the current line with collapsed space, and HardBreak moves it into m_lines
 * behind one '>' per open blockquote. SoftBreak breaks only a line that holds text, so nested
 * blocks do not stack empty lines. The blockquote and pre depths change only in Tag and are read
 * when lines are built and text is added.
 */
#include "mail/html_text.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// Names longer than these are none HTML knows, and are read no further.
constexpr std::size_t kMaxTagNameLength = 32;
constexpr std::size_t kMaxReferenceLength = 32;

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The named references that mail programs write; the others stay as their text.
struct NamedReference {
    const char* m_name;
    std::uint32_t m_code;
};
// Looked up by exact, case-sensitive name in a linear scan, so "&AMP;" is not found and stays as
// text.
constexpr NamedReference kNamedReferences[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},      {"apos", '\''},    {"nbsp", 0xA0},
    {"ensp", 0x2002},  {"emsp", 0x2003},  {"thinsp", 0x2009}, {"shy", 0xAD},      {"zwnj", 0x200C},  {"zwj", 0x200D},
    {"lrm", 0x200E},   {"rlm", 0x200F},   {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bull", 0x2022},   {"hellip", 0x2026}, {"middot", 0xB7},  {"copy", 0xA9},
    {"reg", 0xAE},     {"trade", 0x2122}, {"times", 0xD7},    {"divide", 0xF7},   {"deg", 0xB0},     {"plusmn", 0xB1},
    {"sect", 0xA7},    {"laquo", 0xAB},   {"raquo", 0xBB},    {"yen", 0xA5},      {"euro", 0x20AC},  {"pound", 0xA3},
    {"cent", 0xA2},
};

// The elements that begin and end a line of their own.
constexpr const char* kBlockElements[] = {
    "address", "article", "aside",    "caption",    "center", "dd",     "details", "dialog", "dir", "div",
    "dl",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",    "h1",     "h2",  "h3",
    "h4",      "h5",      "h6",       "header",     "hr",     "li",     "main",    "menu",   "nav", "ol",
    "p",       "section", "summary",  "table",      "tbody",  "tfoot",  "thead",   "tr",     "ul",
};

// The elements whose content no mail program shows.
constexpr const char* kHiddenElements[] = {"script", "style", "template", "title"};

bool IsOneOf(const std::string& name, const char* const* names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (name == names[i])
            return true;
    }
    return false;
}

// Holds a reference to the input, which must outlive it; HtmlToText keeps both in one stack frame.
class Renderer {
public:
    explicit Renderer(const std::string& html) : m_html(html) {}

    std::string Render();

private:
    void Text(const std::string& characters, bool space);
    void SoftBreak()
    {
        if (!m_line.empty())
            HardBreak();
    }
    void HardBreak();
    // U+00A0: a space that stays where it stands; it neither collapses nor ends a line.
    void Space() { Text(" ", false); }
    // Reads the markup at m_at ("<..."); false when it does not close.
    bool Markup();
    bool Tag();
    void Reference();

    const std::string& m_html;
    std::size_t m_at = 0;
    std::vector<std::string> m_lines;
    std::string m_line;
    // Set when collapsible space followed text on this line; the single space is written only when
    // more text comes, so no line ends in one.
    bool m_pendingSpace = false;
    int m_quoteDepth = 0;
    // Both depths count open tags and never drop below zero, since Tag ignores an end tag with
    // none open.
    int m_preDepth = 0;
};

void Renderer::HardBreak()
{
    std::string prefix;
    for (int i = 0; i < m_quoteDepth; ++i)
        prefix += '>';
    // An empty quoted line gets the '>'s alone: depth 2 gives ">>" for an empty line and ">> text"
    // otherwise.
    if (m_quoteDepth > 0 && !m_line.empty())
        prefix += ' ';
    m_lines.push_back(prefix + m_line);
    m_line.clear();
    // Space pending before a break is dropped, so the next line does not begin with it.
    m_pendingSpace = false;
}

// `characters` of the text; `space` when they are white space of the markup, which collapses.
void Renderer::Text(const std::string& characters, bool space)
{
    // Inside pre the space flag is ignored: every byte is kept except CR, and LF starts a new
    // line, so CRLF is one break.
    if (m_preDepth > 0) {
        for (char c : characters) {
            if (c == '\n')
                HardBreak();
            else if (c != '\r')
                m_line += c;
        }
        return;
    }
    if (space) {
        // Space at the start of a line is not recorded, so leading space vanishes and any run of
        // spaces collapses into this one flag.
        m_pendingSpace = m_pendingSpace || !m_line.empty();
        return;
    }
    if (m_pendingSpace)
        m_line += ' ';
    m_pendingSpace = false;
    m_line += characters;
}

void Renderer::Reference()
{
    // m_html[m_at] is '&'.
    std::size_t at = m_at + 1;
    std::uint32_t code = 0;
    bool found = false;
    if (at < m_html.size() && m_html[at] == '#') {
        ++at;
        const bool hex = at < m_html.size() && Lower(m_html[at]) == 'x';
        if (hex)
            ++at;
        const std::size_t digits = at;
        bool tooLarge = false;
        // At most 32 digits are read, and once the value passes U+10FFFF it stays at 0x110000, so
        // a long digit string cannot overflow 32 bits (0x110000 * 16 + 15 still fits).
        while (at < m_html.size() && at - digits < kMaxReferenceLength) {
            const char c = Lower(m_html[at]);
            int value = -1;
            if (IsAsciiDigit(c))
                value = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            if (value < 0)
                break;
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
            tooLarge = tooLarge || code > 0x10FFFF;
            if (tooLarge)
                code = 0x110000;
            ++at;
        }
        // At least one digit is needed: "&#;" or "&#x" alone are no reference and fall back to a
        // literal '&'.
        found = at > digits;
        if (found && (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            code = 0xFFFD;
        // The semicolon is optional for a numeric reference but required for a named one.
        if (found && at < m_html.size() && m_html[at] == ';')
            ++at;
    } else {
        const std::size_t name = at;
        while (at < m_html.size() && at - name < kMaxReferenceLength &&
               (IsAsciiLetter(m_html[at]) || IsAsciiDigit(m_html[at])))
            ++at;
        if (at < m_html.size() && m_html[at] == ';') {
            const std::string text = m_html.substr(name, at - name);
            for (const NamedReference& reference : kNamedReferences) {
                if (text == reference.m_name) {
                    code = reference.m_code;
                    found = true;
                    break;
                }
            }
            if (found)
                ++at;
        }
    }
    // Only the '&' is emitted and the cursor moves one byte, so the rest of the would-be reference
    // is read again as ordinary text.
    if (!found) {
        Text("&", false);
        ++m_at;
        return;
    }
    m_at = at;
    // "&nbsp;" and "&#160;" both become the space that stays where it stands.
    if (code == 0xA0) {
        Space();
        return;
    }
    // A reference to a white-space character collapses like literal white space, so "&#10;"
    // outside pre is one space.
    if (code == '\n' || code == '\t' || code == '\r' || code == ' ' || code == '\f') {
        Text(std::string(1, static_cast<char>(code)), true);
        return;
    }
    std::string utf8;
    utf8::append(code, std::back_inserter(utf8));  // a valid code point: no exception
    Text(utf8, false);
}

bool Renderer::Tag()
{
    // m_html[m_at] is '<', followed by a letter or "/" and a letter.
    std::size_t at = m_at + 1;
    // Indexing is in range: Markup calls Tag only when a letter, or '/' and a letter, follows.
    const bool closing = m_html[at] == '/';
    if (closing)
        ++at;
    std::string name;
    while (at < m_html.size() &&
           (IsAsciiLetter(m_html[at]) || IsAsciiDigit(m_html[at]) || m_html[at] == ':' || m_html[at] == '-')) {
        // A longer name keeps 33 characters and so matches no known element, while the scan still
        // reads past all of it.
        if (name.size() <= kMaxTagNameLength)
            name += Lower(m_html[at]);
        ++at;
    }
    // The attributes, with quoted values that may hold ">".
    char quote = 0;
    // A quote opens only outside quotes and closes only on the same character, so a value like
    // 'a"b>' neither ends the tag nor opens a second quote.
    for (; at < m_html.size(); ++at) {
        const char c = m_html[at];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    // An unclosed tag returns false with m_at unchanged; Render then stops, dropping the rest of
    // the input.
    if (at >= m_html.size())
        return false;
    m_at = at + 1;

    // Any opening hidden tag, even a self-closing one, skips to its end tag; a stray end tag is
    // ignored below.
    if (!closing && IsOneOf(name, kHiddenElements, sizeof kHiddenElements / sizeof kHiddenElements[0])) {
        // Their content is text up to their end tag, whatever it looks like.
        const std::string end = "</" + name;
        // Each input byte is lowered before comparing, so "</SCRIPT>" ends a script; with no end
        // tag at all the rest of the input is skipped.
        for (std::size_t i = m_at; i + end.size() <= m_html.size(); ++i) {
            if (m_html[i] != '<')
                continue;
            bool match = true;
            for (std::size_t k = 0; k < end.size() && match; ++k)
                match = Lower(m_html[i + k]) == end[k];
            if (match) {
                const std::size_t close = m_html.find('>', i);
                // An end tag without its '>' skips to the end of the input.
                m_at = close == std::string::npos ? m_html.size() : close + 1;
                return true;
            }
        }
        m_at = m_html.size();
        return true;
    }
    if (name == "br") {
        HardBreak();
    } else if (name == "blockquote") {
        SoftBreak();
        // A surplus end tag leaves the depth at zero instead of going negative.
        m_quoteDepth += closing ? (m_quoteDepth > 0 ? -1 : 0) : 1;
    } else if (name == "pre") {
        SoftBreak();
        m_preDepth += closing ? (m_preDepth > 0 ? -1 : 0) : 1;
        // A line break right after <pre> is none of its text.
        if (!closing && m_at < m_html.size() && m_html[m_at] == '\n')
            ++m_at;
    } else if (name == "td" || name == "th") {
        // Cells are separated by collapsible space, so the cells of a row join on one line with
        // single spaces between them.
        Text(" ", true);
    } else if (IsOneOf(name, kBlockElements, sizeof kBlockElements / sizeof kBlockElements[0])) {
        SoftBreak();
    }
    return true;
}

bool Renderer::Markup()
{
    // m_html[m_at] is '<'.
    if (m_html.compare(m_at, 4, "<!--") == 0) {
        const std::size_t end = m_html.find("-->", m_at + 4);
        if (end == std::string::npos)
            return false;
        m_at = end + 3;
        return true;
    }
    const char next = m_at + 1 < m_html.size() ? m_html[m_at + 1] : '\0';
    // Declarations such as <!DOCTYPE html> and processing instructions end at the first '>',
    // without regard to quotes.
    if (next == '!' || next == '?') {
        const std::size_t end = m_html.find('>', m_at);
        if (end == std::string::npos)
            return false;
        m_at = end + 1;
        return true;
    }
    const char after = m_at + 2 < m_html.size() ? m_html[m_at + 2] : '\0';
    // Requiring a letter keeps "a < b" and "<3" as text.
    if (IsAsciiLetter(next) || (next == '/' && IsAsciiLetter(after)))
        return Tag();
    // A "<" that begins no markup is text.
    Text("<", false);
    ++m_at;
    return true;
}

std::string Renderer::Render()
{
    while (m_at < m_html.size()) {
        const char c = m_html[m_at];
        if (c == '<') {
            // A false from Markup means the markup runs to the end of the input; nothing after its
            // '<' is shown.
            if (!Markup())
                break;
            continue;
        }
        if (c == '&') {
            Reference();
            continue;
        }
        if (IsHtmlSpace(c)) {
            Text(std::string(1, c), true);
            ++m_at;
            continue;
        }
        // The two-byte UTF-8 form of U+00A0 is matched here so that a literal nonbreaking space
        // behaves like "&nbsp;".
        if (m_html.compare(m_at, 2, "\xC2\xA0") == 0) {
            Space();  // U+00A0 written as itself
            m_at += 2;
            continue;
        }
        // A run of text up to the next markup, reference, space or U+00A0.
        std::size_t end = m_at;
        // The run also stops before a literal U+00A0, so the check above handles it on the next
        // round.
        while (end < m_html.size() && m_html[end] != '<' && m_html[end] != '&' && !IsHtmlSpace(m_html[end]) &&
               m_html.compare(end, 2, "\xC2\xA0") != 0)
            ++end;
        Text(m_html.substr(m_at, end - m_at), false);
        m_at = end;
    }
    // Flushes the last line only when it holds text; empty lines from <br> are already in m_lines.
    SoftBreak();
    std::string out;
    // Lines are joined with no final line feed.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i != 0)
            out += '\n';
        out += m_lines[i];
    }
    return out;
}

}  // namespace

std::string HtmlToText(const std::string& html)
{
    Renderer renderer(html);
    return renderer.Render();
}
