#include "mail/mail_reading.h"

#include <vector>

#include "common/base64.h"
#include "common/byte_text.h"
#include "mail/html_text.h"
#include "platform/charset.h"

namespace {

// The longest encoded word looked for: RFC 2047 allows 75 characters, and mail programs that
// write longer ones stay far below this. Bounding the search keeps a header full of "=?" that
// never close linear.
constexpr std::size_t kMaxEncodedWordLength = 1000;

struct HeaderField {
    std::string m_name;   // lower case
    std::string m_value;  // unfolded, blanks around it dropped
};

// One entity (the whole mail, or one part of a multipart body): its header and its raw body.
struct Entity {
    std::vector<HeaderField> m_fields;
    std::string m_body;
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string TrimBlanks(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlankByte(text[begin]))
        ++begin;
    while (end > begin && IsBlankByte(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A field name of RFC 5322: printable ASCII but the colon, at least one character.
bool IsFieldName(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 33 || byte > 126 || c == ':')
            return false;
    }
    return true;
}

// The line at `at` without its line end; `at` moves past the line end.
std::string NextLine(const std::string& text, std::size_t& at)
{
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Splits an entity into its header fields and body. `what` names it in messages.
bool SplitEntity(const std::string& bytes, Entity& entity, const std::string& what, std::string& error)
{
    std::size_t at = 0;
    int number = 0;
    while (at < bytes.size()) {
        const std::size_t start = at;
        const std::string line = NextLine(bytes, at);
        ++number;
        if (line.empty()) {
            entity.m_body = bytes.substr(at);
            return true;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            if (entity.m_fields.empty()) {
                error = what + ", line " + std::to_string(number) + ": a continuation line before any header field";
                return false;
            }
            // Unfolding removes the line end only; the blank that starts the line stays.
            entity.m_fields.back().m_value += line;
            continue;
        }
        if (number == 1 && start == 0 && line.compare(0, 5, "From ") == 0)
            continue;  // an mbox separator line
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !IsFieldName(TrimBlanks(line.substr(0, colon)))) {
            error = what + ", line " + std::to_string(number) +
                    ": neither a header field nor the empty line that ends the header";
            return false;
        }
        if (entity.m_fields.size() >= kMaxMailHeaderFields) {
            error = what + ": more than " + std::to_string(kMaxMailHeaderFields) + " header fields";
            return false;
        }
        entity.m_fields.push_back({LowerCase(TrimBlanks(line.substr(0, colon))), line.substr(colon + 1)});
    }
    // A header without a body: the body is empty.
    entity.m_body.clear();
    return true;
}

const std::string* FindField(const Entity& entity, const char* name)
{
    for (const HeaderField& field : entity.m_fields) {
        if (field.m_name == name)
            return &field.m_value;
    }
    return nullptr;
}

// Why an entity is read by no guess: a field that RFC 2045 allows once in a header (and, for a
// mail's own header, RFC 5322's Reply-To), there twice. Empty when none is.
std::string FieldTwice(const Entity& entity, bool mailHeader)
{
    static const struct {
        const char* m_name;  // lower case
        const char* m_shown;
        bool m_mailOnly;
    } kOnce[] = {
        {"reply-to", "Reply-To", true},
        {"content-type", "Content-Type", false},
        {"content-transfer-encoding", "Content-Transfer-Encoding", false},
    };
    for (const auto& once : kOnce) {
        if (once.m_mailOnly && !mailHeader)
            continue;
        int count = 0;
        for (const HeaderField& field : entity.m_fields)
            count += field.m_name == once.m_name ? 1 : 0;
        if (count > 1)
            return std::string("two ") + once.m_shown + " fields in one header, where a mail has at most one";
    }
    return std::string();
}

// A structured field's value (RFC 5322, section 3.2.2) as one line: each run of blanks outside a
// quoted string, the tab of a folded line included, as one space.
std::string CollapseFoldingWhiteSpace(const std::string& value)
{
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (out.empty() || out.back() != ' ')
                out += ' ';
            continue;
        }
        out += c;
        if (quoted && c == '\\' && i + 1 < value.size())
            out += value[++i];
        else if (c == '"')
            quoted = !quoted;
    }
    return out;
}

bool IsUtf8CharsetName(const std::string& name)
{
    return name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii";
}

// A Content-Type value: "type/subtype" in lower case and its parameters (names in lower case).
struct ContentType {
    std::string m_type;
    std::vector<std::pair<std::string, std::string>> m_parameters;

    std::string Parameter(const char* name) const
    {
        for (const auto& [key, value] : m_parameters) {
            if (key == name)
                return value;
        }
        return std::string();
    }
};

ContentType ParseContentType(const std::string& value)
{
    ContentType type;
    std::size_t at = value.find(';');
    type.m_type = LowerCase(TrimBlanks(value.substr(0, at)));
    while (at != std::string::npos && at < value.size()) {
        ++at;
        const std::size_t equals = value.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string name = LowerCase(TrimBlanks(value.substr(at, equals - at)));
        std::size_t i = equals + 1;
        while (i < value.size() && IsBlankByte(value[i]))
            ++i;
        std::string parameter;
        if (i < value.size() && value[i] == '"') {
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                parameter += value[i];
            }
            at = value.find(';', i);
        } else {
            at = value.find(';', i);
            parameter = TrimBlanks(value.substr(i, at == std::string::npos ? std::string::npos : at - i));
        }
        type.m_parameters.emplace_back(name, parameter);
    }
    return type;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Base64 as mail carries it: line breaks and blanks anywhere, "=" padding at the end (or none).
bool DecodeMailBase64(const std::string& text, std::string& bytes)
{
    bytes.clear();
    unsigned long group = 0;
    int count = 0;
    bool padded = false;
    for (char c : text) {
        if (IsBlankByte(c))
            continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0 || padded)
            return false;  // not Base64, or text after the padding
        group = (group << 6) | static_cast<unsigned long>(value);
        if (++count == 4) {
            bytes += static_cast<char>((group >> 16) & 0xFF);
            bytes += static_cast<char>((group >> 8) & 0xFF);
            bytes += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    if (count == 1)
        return false;
    if (count == 2)
        bytes += static_cast<char>((group >> 4) & 0xFF);
    if (count == 3) {
        bytes += static_cast<char>((group >> 10) & 0xFF);
        bytes += static_cast<char>((group >> 2) & 0xFF);
    }
    return true;
}

// Quoted-printable (RFC 2045, section 6.7): "=XX" is a byte, "=" at a line's end a soft line
// break; blanks at a line's end were added on the way and are dropped. An "=" that starts
// neither stays as it is, as the RFC advises.
std::string DecodeQuotedPrintable(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const bool lastLine = text.find('\n', at) == std::string::npos;
        std::string line = NextLine(text, at);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        bool soft = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '=') {
                out += line[i];
                continue;
            }
            if (i + 1 == line.size()) {
                soft = true;
                break;
            }
            const int high = i + 2 < line.size() ? HexValue(line[i + 1]) : -1;
            const int low = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
            if (high < 0 || low < 0) {
                out += '=';
                continue;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (!soft && !lastLine)
            out += '\n';
    }
    return out;
}

// One encoded word at `at` ("=?charset?Q?text?="): its charset, and its bytes decoded.
bool ParseEncodedWord(const std::string& value, std::size_t at, std::size_t& end, std::string& charset,
                      std::string& bytes)
{
    if (value.compare(at, 2, "=?") != 0)
        return false;
    const std::string word = value.substr(at, kMaxEncodedWordLength);
    const std::size_t q1 = word.find('?', 2);
    if (q1 == std::string::npos || q1 + 2 >= word.size() || word[q1 + 2] != '?')
        return false;
    const std::size_t wordClose = word.find("?=", q1 + 3);
    if (wordClose == std::string::npos)
        return false;
    const std::size_t close = at + wordClose;
    charset = LowerCase(word.substr(2, q1 - 2));
    // RFC 2231 adds a language after "*".
    charset = charset.substr(0, charset.find('*'));
    const char encoding = Lower(word[q1 + 1]);
    const std::string text = word.substr(q1 + 3, wordClose - q1 - 3);
    for (char c : text) {
        if (IsBlankByte(c) || c == '?')
            return false;
    }
    bytes.clear();
    if (encoding == 'b') {
        if (!DecodeMailBase64(text, bytes))
            return false;
    } else if (encoding == 'q') {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '_') {
                bytes += ' ';
            } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                       HexValue(text[i + 2]) >= 0) {
                bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                i += 2;
            } else {
                bytes += text[i];
            }
        }
    } else {
        return false;
    }
    end = close + 2;
    return true;
}

// The parts of a multipart body between its delimiter lines, as they stand.
bool SplitMultipart(const std::string& body, const std::string& boundary, std::vector<std::string>& parts,
                    std::string& error)
{
    if (boundary.empty() || boundary.size() > 200) {
        error = "a multipart body without a usable boundary";
        return false;
    }
    const std::string delimiter = "--" + boundary;
    std::string current;
    bool inPart = false;
    bool closed = false;
    std::size_t at = 0;
    while (at < body.size() && !closed) {
        const std::size_t start = at;
        const std::string line = NextLine(body, at);
        if (line.compare(0, delimiter.size(), delimiter) == 0) {
            const std::string after = TrimBlanks(line.substr(delimiter.size()));
            if (after.empty() || after == "--") {
                if (inPart) {
                    // The line end before a delimiter belongs to the delimiter.
                    if (!current.empty() && current.back() == '\n')
                        current.pop_back();
                    if (!current.empty() && current.back() == '\r')
                        current.pop_back();
                    parts.push_back(current);
                }
                current.clear();
                inPart = after.empty();
                closed = after == "--";
                continue;
            }
        }
        if (inPart)
            current.append(body, start, at - start);
    }
    return true;
}

// format=flowed (RFC 3676, 4.2): a line that ends in a space goes on on the next line of the
// same quoting; space-stuffing removed; with DelSp=yes the space that flowed goes too. The
// lines come out as they were before they were flowed, quoted as ">" marks and a space.
std::string DecodeFlowed(const std::string& text, bool deleteSpace)
{
    std::string out, paragraph;
    int paragraphDepth = -1;
    bool first = true;
    auto flush = [&]() {
        if (paragraphDepth < 0)
            return;
        if (!first)
            out += '\n';
        first = false;
        if (paragraphDepth > 0)
            out += std::string(static_cast<std::size_t>(paragraphDepth), '>') + " ";
        out += paragraph;
        paragraph.clear();
        paragraphDepth = -1;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::string line = NextLine(text, at);
        int depth = 0;
        while (static_cast<std::size_t>(depth) < line.size() && line[static_cast<std::size_t>(depth)] == '>')
            ++depth;
        line.erase(0, static_cast<std::size_t>(depth));
        if (!line.empty() && line[0] == ' ')
            line.erase(0, 1);
        const bool flowed = !line.empty() && line.back() == ' ' && line != "-- ";
        if (flowed && deleteSpace)
            line.pop_back();
        if (paragraphDepth >= 0 && paragraphDepth != depth)
            flush();
        paragraphDepth = depth;
        paragraph += line;
        if (!flowed)
            flush();
    }
    flush();
    return out;
}

// A part's body decoded from its Content-Transfer-Encoding.
bool DecodeTransferEncoding(const Entity& entity, std::string& bytes, std::string& error)
{
    const std::string* field = FindField(entity, "content-transfer-encoding");
    const std::string encoding = field != nullptr ? LowerCase(TrimBlanks(*field)) : std::string();
    if (encoding.empty() || encoding == "7bit" || encoding == "8bit" || encoding == "binary") {
        bytes = entity.m_body;
        return true;
    }
    if (encoding == "base64") {
        if (DecodeMailBase64(entity.m_body, bytes))
            return true;
        error = "the mail's body is not the base64 that its Content-Transfer-Encoding declares";
        return false;
    }
    if (encoding == "quoted-printable") {
        bytes = DecodeQuotedPrintable(entity.m_body);
        return true;
    }
    error = "the mail's transfer encoding " + Printable(encoding.substr(0, 60)) + " is none that mail uses for text";
    return false;
}

MailHeader HeaderOf(const Entity& entity)
{
    auto field = [&entity](const char* name) {
        const std::string* value = FindField(entity, name);
        return value != nullptr ? TrimBlanks(*value) : std::string();
    };
    // The Reply-To is a structured field: the blanks of its folding are one space.
    return {DecodeHeaderWords(field("subject")), DecodeHeaderWords(CollapseFoldingWhiteSpace(field("reply-to"))),
            ValidUtf8(field("date")), ValidUtf8(field("message-id"))};
}

// Takes a mail apart into the texts it shows (ReadMail).
class MailWalker {
public:
    explicit MailWalker(ReadMail& mail) : m_mail(mail) {}

    // The body of a mail (the mail itself, or one attached as `section`), its header in
    // m_mail.m_mails[mailIndex].
    void WalkMessage(const Entity& entity, int depth, const std::string& section, std::size_t mailIndex);

    bool Failed(std::string& error) const
    {
        error = m_error;
        return !m_error.empty();
    }

private:
    void WalkPart(const Entity& entity, int depth, const std::string& section, std::size_t mailIndex);
    void WalkMultipart(const Entity& entity, const ContentType& type, int depth, const std::string& section,
                       std::size_t mailIndex);
    void ReadText(const Entity& entity, const ContentType& type, const std::string& section, std::size_t mailIndex);
    void Skip(const std::string& section, const std::string& why)
    {
        m_mail.m_skipped.push_back(section == "1" && !m_multipart ? why : "part " + section + ": " + why);
    }

    ReadMail& m_mail;
    std::string m_error;
    std::size_t m_parts = 0;
    bool m_multipart = false;  // whether the mail itself is multipart, so that its parts have numbers
};

ContentType TypeOf(const Entity& entity, const char* otherwise)
{
    const std::string* field = FindField(entity, "content-type");
    return field != nullptr ? ParseContentType(*field) : ContentType{otherwise, {}};
}

bool IsMultipart(const ContentType& type)
{
    return type.m_type.compare(0, 10, "multipart/") == 0;
}

void MailWalker::WalkMessage(const Entity& entity, int depth, const std::string& section, std::size_t mailIndex)
{
    const ContentType type = TypeOf(entity, "text/plain");
    if (section.empty())
        m_multipart = IsMultipart(type);
    if (IsMultipart(type)) {
        WalkMultipart(entity, type, depth, section, mailIndex);
        return;
    }
    ReadText(entity, type, section.empty() ? "1" : section + ".1", mailIndex);
}

void MailWalker::WalkPart(const Entity& entity, int depth, const std::string& section, std::size_t mailIndex)
{
    if (!m_error.empty())
        return;
    if (++m_parts > kMaxMailParts) {
        m_error = "more than " + std::to_string(kMaxMailParts) + " parts: no request mail has";
        return;
    }
    const std::string twice = FieldTwice(entity, false);
    if (!twice.empty()) {
        Skip(section, twice);
        return;
    }
    const ContentType type = TypeOf(entity, "text/plain");
    if (IsMultipart(type)) {
        WalkMultipart(entity, type, depth, section, mailIndex);
        return;
    }
    if (type.m_type != "message/rfc822") {
        ReadText(entity, type, section, mailIndex);
        return;
    }
    // A mail attached as it was: a mail of its own, with its own header.
    if (depth >= kMaxMailNesting) {
        Skip(section, "parts nested more than " + std::to_string(kMaxMailNesting) + " levels deep");
        return;
    }
    std::string bytes, error;
    if (!DecodeTransferEncoding(entity, bytes, error)) {
        Skip(section, error);
        return;
    }
    Entity inner;
    if (!SplitEntity(bytes, inner, "the header of the mail attached as part " + section, error)) {
        m_mail.m_skipped.push_back(error);
        return;
    }
    const std::string innerTwice = FieldTwice(inner, true);
    if (!innerTwice.empty()) {
        Skip(section, "the attached mail: " + innerTwice);
        return;
    }
    m_mail.m_mails.push_back(HeaderOf(inner));
    WalkMessage(inner, depth + 1, section, m_mail.m_mails.size() - 1);
}

void MailWalker::WalkMultipart(const Entity& entity, const ContentType& type, int depth, const std::string& section,
                               std::size_t mailIndex)
{
    if (depth >= kMaxMailNesting) {
        Skip(section.empty() ? "1" : section,
             "multipart parts nested more than " + std::to_string(kMaxMailNesting) + " levels deep");
        return;
    }
    std::vector<std::string> bodies;
    std::string error;
    if (!SplitMultipart(entity.m_body, type.Parameter("boundary"), bodies, error)) {
        Skip(section.empty() ? "1" : section, error);
        return;
    }
    // A digest's parts are mails unless they say otherwise (RFC 2046, 5.1.5).
    const char* otherwise = type.m_type == "multipart/digest" ? "message/rfc822" : "text/plain";
    std::vector<Entity> parts(bodies.size());
    std::vector<ContentType> types;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (!SplitEntity(bodies[i], parts[i], "a part of the mail", error)) {
            m_error = error;
            return;
        }
        types.push_back(TypeOf(parts[i], otherwise));
    }
    auto number = [&section](std::size_t i) {
        return (section.empty() ? std::string() : section + ".") + std::to_string(i + 1);
    };
    if (type.m_type != "multipart/alternative") {
        for (std::size_t i = 0; i < parts.size() && m_error.empty(); ++i)
            WalkPart(parts[i], depth + 1, number(i), mailIndex);
        return;
    }
    // Of the alternatives, the one a reader of text is shown: the plain text, else the HTML a
    // mail program renders, else what a part of several holds; the next when one has no text.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (types[i].m_type == "text/plain")
            order.push_back(i);
    }
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (types[i].m_type == "text/html")
            order.push_back(i);
    }
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (IsMultipart(types[i]) || types[i].m_type == "message/rfc822")
            order.push_back(i);
    }
    for (std::size_t i : order) {
        const std::size_t before = m_mail.m_texts.size();
        WalkPart(parts[i], depth + 1, number(i), mailIndex);
        if (m_mail.m_texts.size() > before || !m_error.empty())
            return;
    }
}

void MailWalker::ReadText(const Entity& entity, const ContentType& type, const std::string& section,
                          std::size_t mailIndex)
{
    if (type.m_type != "text/plain" && type.m_type != "text/html") {
        if (section == "1" && !m_multipart)
            Skip(section, "the mail's content is " + Printable(type.m_type.substr(0, 60)) +
                              ", not the text of a request (text/plain or text/html)");
        return;
    }
    std::string bytes, error;
    if (!DecodeTransferEncoding(entity, bytes, error)) {
        Skip(section, error);
        return;
    }
    std::string charset = type.Parameter("charset");
    if (charset.empty())
        charset = "utf-8";
    MailText text;
    if (!DecodeCharsetText(charset, bytes, text.m_text)) {
        const std::size_t invalid = FindInvalidUtf8(bytes);
        if (IsUtf8CharsetName(LowerCase(TrimBlanks(charset))) && invalid != std::string::npos) {
            std::string why = (section == "1" && !m_multipart ? "the mail's body, line " : "line ") +
                              std::to_string(LineOfOffset(bytes, invalid)) + ": " +
                              DescribeInvalidUtf8(bytes, invalid) + ", in a text that declares UTF-8";
            const std::string likely = NameLikelyChineseCharset(bytes);
            if (!likely.empty())
                why += "; it reads as " + likely + ", which the sender's mail program did not declare";
            Skip(section, why);
            return;
        }
        Skip(section, "the mail's body is not text in the charset it declares (" + Printable(charset.substr(0, 60)) +
                          "), or that charset is none of UTF-8, GB18030, GBK, GB2312");
        return;
    }
    if (type.m_type == "text/html")
        text.m_text = HtmlToText(text.m_text);
    else if (LowerCase(type.Parameter("format")) == "flowed")
        text.m_text = DecodeFlowed(text.m_text, LowerCase(type.Parameter("delsp")) == "yes");
    text.m_part = section;
    text.m_type = type.m_type;
    text.m_mail = mailIndex;
    m_mail.m_texts.push_back(std::move(text));
}

}  // namespace

bool DecodeCharsetText(const std::string& charset, const std::string& bytes, std::string& utf8)
{
    const std::string name = LowerCase(TrimBlanks(charset));
    if (IsUtf8CharsetName(name)) {
        if (!IsUtf8(bytes))
            return false;
        utf8 = bytes;
        return true;
    }
    if (name == "gb18030")
        return DecodeChineseCharset(ChineseCharset::Gb18030, bytes, utf8);
    if (name == "gbk" || name == "gb2312" || name == "cp936" || name == "x-gbk" || name == "windows-936" ||
        name == "euc-cn")
        return DecodeChineseCharset(ChineseCharset::Gbk, bytes, utf8);
    return false;
}

std::string NameLikelyChineseCharset(const std::string& bytes)
{
    // Text in GBK breaks UTF-8 at nearly every character, and forms a well-formed multi-byte
    // sequence only by chance; its first break is a byte that begins no sequence, one cut short,
    // or a two-byte overlong form (C0 and C1 begin GBK characters). A surrogate, a code point
    // past U+10FFFF or a longer overlong form is UTF-8 made wrongly, or on purpose.
    std::size_t faults = 0, characters = 0;
    Utf8Sequence first;
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence sequence = Utf8SequenceAt(bytes, at);
        if (sequence.m_fault != Utf8Fault::None && faults++ == 0)
            first = sequence;
        characters += sequence.m_fault == Utf8Fault::None && sequence.m_length > 1 ? 1 : 0;
        at += sequence.m_length;
    }
    const bool gbkShaped = first.m_fault == Utf8Fault::NoLead || first.m_fault == Utf8Fault::CutShort ||
                           (first.m_fault == Utf8Fault::Overlong && first.m_length == 2);
    if (faults == 0 || faults < characters || !gbkShaped)
        return std::string();
    std::string ignored;
    if (DecodeChineseCharset(ChineseCharset::Gbk, bytes, ignored))
        return "GBK";
    if (DecodeChineseCharset(ChineseCharset::Gb18030, bytes, ignored))
        return "GB18030";
    return std::string();
}

std::string DecodeHeaderWords(const std::string& value)
{
    std::string out;
    std::string pendingCharset, pendingBytes, pendingText;  // adjacent words of one charset
    auto flush = [&]() {
        if (pendingText.empty())
            return;
        std::string decoded;
        out += DecodeCharsetText(pendingCharset, pendingBytes, decoded) ? decoded : pendingText;
        pendingCharset.clear();
        pendingBytes.clear();
        pendingText.clear();
    };
    std::size_t at = 0;
    bool afterWord = false;
    while (at < value.size()) {
        std::size_t end = 0;
        std::string charset, bytes;
        if (ParseEncodedWord(value, at, end, charset, bytes)) {
            if (!pendingText.empty() && charset != pendingCharset)
                flush();
            pendingCharset = charset;
            pendingBytes += bytes;
            pendingText += value.substr(at, end - at);
            at = end;
            afterWord = true;
            continue;
        }
        if (afterWord && IsBlankByte(value[at])) {
            // Blanks between two encoded words are dropped; before anything else they stay.
            std::size_t next = at;
            while (next < value.size() && IsBlankByte(value[next]))
                ++next;
            std::size_t ignored = 0;
            std::string c, b;
            if (next < value.size() && ParseEncodedWord(value, next, ignored, c, b)) {
                at = next;
                continue;
            }
        }
        flush();
        afterWord = false;
        out += value[at];
        ++at;
    }
    flush();
    return ValidUtf8(out);
}

bool LooksLikeMail(const std::string& bytes)
{
    if (bytes.compare(0, 5, "From ") == 0)
        return true;
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string line = bytes.substr(0, end);
    const std::size_t colon = line.find(':');
    return colon != std::string::npos && IsFieldName(line.substr(0, colon));
}

bool ReadMailMessage(const std::string& bytes, ReadMail& mail, std::string& error)
{
    mail = ReadMail();
    if (bytes.size() > kMaxMailBytes) {
        error = "the mail is larger than " + std::to_string(kMaxMailBytes / 1024) + " KiB: no request mail is";
        return false;
    }
    Entity entity;
    if (!SplitEntity(bytes, entity, "the mail's header", error))
        return false;
    // The reply address goes into the form file, and the type and encoding decide the text: one
    // of each, or none, but never a guess between two.
    error = FieldTwice(entity, true);
    if (!error.empty())
        return false;
    mail.m_mails.push_back(HeaderOf(entity));
    MailWalker walker(mail);
    walker.WalkMessage(entity, 0, std::string(), 0);
    if (walker.Failed(error))
        return false;
    if (mail.m_texts.empty()) {
        error = mail.m_skipped.empty() ? "a mail without a text part (text/plain or text/html)" : mail.m_skipped[0];
        return false;
    }
    return true;
}
