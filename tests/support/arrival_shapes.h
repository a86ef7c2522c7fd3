// The shapes in which a request mail reaches the vendor when it is not the mail the tool sent:
// pasted into a mail of the customer's own, quoted in a reply, forwarded inline or as an
// attachment, as HTML, and damaged on the way as mail programs damage text. Each is built from a
// request mail as a relay received it, and says what read-request must make of it: the same form
// as the original (found where, mended how), or a refusal naming the lines. The unit tests read
// them in-process; the cli tests through the program, from the mail that the test relay saved.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/base64.h"

namespace arrival_shapes {

// A code of three adapters, longer than mail programs' lines once broken (88 characters).
inline std::string LongMachineCode()
{
    const std::string bytes = "BFEBFBFF000906EA|PF3ABCDE|02FC00000001&0A1B2C3D4E5F&00155D010203";
    return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The form the shapes are made of (options of `request`): values with spaces in them, a Trial
// licence, counts before and after the complex-device line, which holds no brand and so ends in
// its label's space, a feature count, and the long code.
inline std::vector<std::string> ArrivalForm()
{
    return {"--licensee=Example Co",
            "--reseller=\xe7\xa4\xba\xe4\xbe\x8b\xe4\xbb\xa3\xe7\x90\x86 Ltd",  // 示例代理 Ltd
            "--product-version=V3.0.0",
            "--pure-printers=5",
            "--card-readers=3",
            "--features=defaults,OCR resolve",
            "--safe-copy=2",
            "--machine-code=" + LongMachineCode()};
}

struct ArrivalShape {
    std::string m_what;
    std::string m_bytes;  // the mail (or the text) as it arrives
    // Read: the repairs that --json names, where the request is found (the part, its first line),
    // and whether the header read is the original mail's (its Reply-To in the form file).
    std::vector<std::string> m_repairs;
    std::string m_part;
    int m_firstLine = 0;
    bool m_originalHeader = false;
    // Refused: what standard error must hold; empty when the shape is read.
    std::string m_refusal;
};

inline const char kNoBreakSpace[] = "\xc2\xa0";
inline const char kIdeographicSpace[] = "\xe3\x80\x80";

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return lines;
        at = end + 1;
    }
}

inline std::string JoinLines(const std::vector<std::string>& lines, const std::string& end = "\n")
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i == 0 ? "" : end) + lines[i];
    return out;
}

// Each line of `text` as `change` makes it.
template <typename Change>
std::string EachLine(const std::string& text, Change change)
{
    std::vector<std::string> lines = SplitLines(text);
    for (std::string& line : lines)
        line = change(line);
    return JoinLines(lines);
}

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline std::string Crlf(const std::string& text)
{
    return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\n", "\r\n");
}

// The request text that a relay's mail carries (8bit or base64 body), with line feeds.
inline std::string RequestTextOf(const std::string& mail)
{
    const std::size_t end = mail.find("\r\n\r\n");
    const std::string head = mail.substr(0, end);
    std::string body = mail.substr(end + 4);
    if (head.find("Content-Transfer-Encoding: base64") != std::string::npos) {
        std::string compact, bytes;
        for (char c : body)
            if (c != '\r' && c != '\n')
                compact += c;
        body = Base64Decode(compact, bytes) ? bytes : "(not base64)";
    }
    body = ReplaceAll(body, "\r\n", "\n");
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    return body;
}

// A mail of the customer's or the reseller's own mail program.
inline std::string OwnMail(const std::string& contentType, const std::string& body,
                           const std::string& subject = "Re: licence request")
{
    return "From: A Customer <someone@example.test>\r\nTo: requests@test.invalid\r\nSubject: " + subject +
           "\r\nDate: Fri, 18 Dec 2026 09:30:00 +0800\r\nMessage-ID: <own-1@example.test>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: " +
           contentType + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + Crlf(body) + "\r\n";
}

inline std::string PlainMail(const std::string& body)
{
    return OwnMail("text/plain; charset=UTF-8", body);
}

inline std::string HtmlEscape(const std::string& text)
{
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

// The code's line broken at `width` characters, as a mail program wraps a word too long for a line.
inline std::string BreakCode(const std::string& text, std::size_t width)
{
    std::vector<std::string> lines = SplitLines(text);
    const std::string code = lines.back();
    lines.pop_back();
    for (std::size_t at = 0; at < code.size(); at += width)
        lines.push_back(code.substr(at, width));
    return JoinLines(lines);
}

// The line that begins with `label` broken every `width` characters (UTF-8 code points), as a
// mail program wraps Chinese text, which has no spaces to break at.
inline std::string BreakLine(const std::string& text, const std::string& label, std::size_t width)
{
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(text)) {
        if (line.rfind(label, 0) != 0) {
            lines.push_back(line);
            continue;
        }
        std::string piece;
        std::size_t characters = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const bool starts = (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
            if (starts && characters == width) {
                lines.push_back(piece);
                piece.clear();
                characters = 0;
            }
            characters += starts ? 1 : 0;
            piece += line[i];
        }
        lines.push_back(piece);
    }
    return JoinLines(lines);
}

inline const char kFeaturesLabel[] =
    "\xe9\x80\x89\xe8\xb4\xad\xe5\x8a\x9f\xe8\x83\xbd\xe5\x88\x97\xe8\xa1\xa8 ";  // 选购功能列表

inline std::vector<ArrivalShape> ArrivalShapes(const std::string& sent)
{
    const std::string text = RequestTextOf(sent);
    const std::size_t requestLines = SplitLines(text).size();
    const std::string quoted =
        EachLine(text, [](const std::string& line) { return line.empty() ? std::string(">") : "> " + line; });
    const std::string signature = "\n\n-- \nA Reseller Ltd | +86 10 5555 0100\nThis mail is confidential.";
    std::string other = ReplaceAll(text, "Example Co", "Other Co");
    const std::string reply = "Please handle this one.\n\nOn Thu, 17 Dec 2026 at 12:00, Licensing wrote:\n";
    const std::string boundary = "=-=-boundary-42";
    const auto mixed = [&boundary](const std::string& first, const std::string& second) {
        return OwnMail("multipart/mixed; boundary=\"" + boundary + "\"",
                       "This is a multi-part message in MIME format.\n--" + boundary + "\n" + first + "\n--" +
                           boundary + "\n" + second + "\n--" + boundary + "--",
                       "Fwd: licence request");
    };
    const std::string attached = "Content-Type: message/rfc822\nContent-Disposition: attachment\n\n" + sent;
    const std::string seeAttached = "Content-Type: text/plain; charset=utf-8\n\nSee attached.";
    const std::string gmailHtml = "<div dir=\"ltr\">" + JoinLines(SplitLines(HtmlEscape(text)), "<br>") + "</div>";
    std::string outlookHtml;
    for (const std::string& line : SplitLines(text))
        outlookHtml +=
            "<p class=MsoNormal>" + (line.empty() ? "<o:p>&nbsp;</o:p>" : HtmlEscape(line) + "<o:p></o:p>") + "</p>\n";
    outlookHtml =
        "<html><head><meta charset=\"utf-8\"><style>p.MsoNormal{margin:0}</style>"
        "<script>document.write('not shown')</script></head><body lang=ZH-CN>\n"
        "<p class=MsoNormal>Dear licensing,<o:p></o:p></p>\n" +
        outlookHtml + "<img src=\"https://tracker.example.test/p.gif\"></body></html>";
    // The one line a reply quotes one level deeper, as a mail program that re-wraps a quote might.
    std::vector<std::string> deeper = SplitLines(quoted);
    deeper[3] = ">" + deeper[3];
    std::vector<std::string> indented = SplitLines(EachLine(text, [](const std::string& l) { return "    " + l; }));
    indented[4] = "  " + indented[4].substr(4);
    // Broken at 40 into 40, 40 and 8 characters, the second line changed: its first 40 alone
    // happen to decode as a code, the rest do not join into one.
    std::string mangledCode = BreakCode(text, 40);
    mangledCode.replace(mangledCode.size() - 8 - 1 - 8, 4, "AAAA");
    const std::string labelSpaces =
        ReplaceAll(ReplaceAll(text, " \xe3\x80\x90", std::string(kIdeographicSpace) + "\xe3\x80\x90"),
                   "\xe5\xa4\x8d\xe5\x90\x88\xe6\x9c\xba\xe6\x95\xb0 ",  // 复合机数
                   "\xe5\xa4\x8d\xe5\x90\x88\xe6\x9c\xba\xe6\x95\xb0" + std::string(kIdeographicSpace));
    const int afterReply = 4;  // the quoted request's first line under `reply`

    return {
        {"as the relay delivered it", sent, {}, "1", 1, true, ""},
        {"pasted into a mail of the customer's own, a greeting before it",
         PlainMail("Dear licensing,\n\nplease find our request below.\n\n" + text + "\n\nThanks!"),
         {},
         "1",
         5,
         false,
         ""},
        {"quoted in a reply (\"> \", and \">\" alone on the blank line)",
         PlainMail(reply + quoted + signature),
         {"quoted"},
         "1",
         afterReply,
         false,
         ""},
        {"quoted two levels deep without spaces (\">>\")",
         PlainMail(reply + EachLine(text, [](const std::string& l) { return ">>" + l; })),
         {"quoted"},
         "1",
         afterReply,
         false,
         ""},
        {"quoted two levels deep with spaces (\"> > \")",
         PlainMail(reply + EachLine(quoted, [](const std::string& l) { return "> " + l; })),
         {"quoted"},
         "1",
         afterReply,
         false,
         ""},
        {"quoted in a reply to itself: the request once as sent and once quoted below it",
         PlainMail(text + "\n\n" + reply + quoted),
         {},
         "1",
         1,
         false,
         ""},
        {"forwarded inline with an English header block and a signature after it",
         PlainMail("FYI, from our customer.\n\n-----Original Message-----\nFrom: Licensing "
                   "<licensing@test.invalid>\nSent: Thursday, December 17, 2026 12:00 PM\nTo: "
                   "requests@test.invalid\nSubject: licence request\n\n" +
                   text + signature),
         {},
         "1",
         9,
         false,
         ""},
        {"forwarded inline with a Chinese header block (发件人, 发送时间, 收件人, 主题)",
         PlainMail("\n---------- \xe8\xbd\xac\xe5\x8f\x91\xe7\x9a\x84\xe9\x82\xae\xe4\xbb\xb6 ----------\n"
                   "\xe5\x8f\x91\xe4\xbb\xb6\xe4\xba\xba\xef\xbc\x9a"
                   "Licensing <licensing@test.invalid>\n"
                   "\xe5\x8f\x91\xe9\x80\x81\xe6\x97\xb6\xe9\x97\xb4\xef\xbc\x9a"
                   "2026\xe5\xb9\xb4"
                   "12\xe6\x9c\x88"
                   "17\xe6\x97\xa5 12:00\n"
                   "\xe6\x94\xb6\xe4\xbb\xb6\xe4\xba\xba\xef\xbc\x9a"
                   "requests@test.invalid\n"
                   "\xe4\xb8\xbb\xe9\xa2\x98\xef\xbc\x9a"
                   "licence request\n\n" +
                   text + signature),
         {},
         "1",
         8,
         false,
         ""},
        {"forwarded as an attachment (message/rfc822), \"See attached.\" beside it",
         mixed(seeAttached, attached),
         {},
         "2.1",
         1,
         true,
         ""},
        {"saved as a text file and attached (a byte order mark, CRLF)",
         mixed(seeAttached,
               "Content-Type: text/plain; charset=utf-8; name=request.txt\nContent-Disposition: "
               "attachment\n\n\xef\xbb\xbf" +
                   Crlf(text)),
         {},
         "2",
         1,
         false,
         ""},
        {"HTML only, as a web mail writes it (<br> between lines, the blank line empty)",
         OwnMail("text/html; charset=utf-8", gmailHtml),
         {"restored-space"},
         "1",
         1,
         false,
         ""},
        {"HTML only, as an office mail program writes it (a paragraph a line, &nbsp; on the blank one)",
         OwnMail("text/html; charset=utf-8", outlookHtml),
         {"restored-space"},
         "1",
         2,
         false,
         ""},
        {"an HTML reply quoting it (<blockquote>)",
         OwnMail("text/html; charset=utf-8",
                 "<div>Please handle this one.</div><blockquote class=\"gmail_quote\">" + gmailHtml + "</blockquote>"),
         {"quoted", "restored-space"},
         "1",
         2,
         false,
         ""},
        {"each line with a trailing space",
         PlainMail(EachLine(text, [](const std::string& l) { return l + " "; })),
         {"trailing-space"},
         "1",
         1,
         false,
         ""},
        {"each line with trailing tabs",
         PlainMail(EachLine(text, [](const std::string& l) { return l + "\t\t"; })),
         {"trailing-space"},
         "1",
         1,
         false,
         ""},
        {"the trailing space of the bare 复合机数 line dropped",
         PlainMail(ReplaceAll(text, " \n", "\n")),
         {"restored-space"},
         "1",
         1,
         false,
         ""},
        {"pasted from a web mail: U+00A0 for every space, values' too",
         PlainMail(ReplaceAll(text, " ", kNoBreakSpace)),
         {"no-break-space"},
         "1",
         1,
         false,
         ""},
        {"full-width spaces (U+3000) for the labels' spaces",
         PlainMail(labelSpaces),
         {"ideographic-space"},
         "1",
         1,
         false,
         ""},
        {"CRLF line ends in a text", Crlf(text) + "\r\n", {}, "", 1, false, ""},
        {"doubled line breaks", PlainMail(ReplaceAll(text, "\n", "\n\n")), {"blank-lines"}, "1", 1, false, ""},
        {"doubled line breaks as CR CR LF",
         ReplaceAll(Crlf(text), "\r\n", "\r\r\n"),
         {"blank-lines"},
         "",
         1,
         false,
         ""},
        {"indented by four spaces",
         PlainMail(EachLine(text, [](const std::string& l) { return "    " + l; })),
         {"indent"},
         "1",
         1,
         false,
         ""},
        {"the machine code broken at 76 characters",
         PlainMail(BreakCode(text, 76)),
         {"broken-code"},
         "1",
         1,
         false,
         ""},
        {"quoted, the code broken at 40 characters, with a signature after it",
         PlainMail(reply +
                   EachLine(BreakCode(text, 40),
                            [](const std::string& l) { return l.empty() ? std::string(">") : "> " + l; }) +
                   signature),
         {"quoted", "broken-code"},
         "1",
         afterReply,
         false,
         ""},
        {"the features line broken every 12 characters, as a mail program wraps Chinese text",
         PlainMail(BreakLine(text, kFeaturesLabel, 12)),
         {"broken-line"},
         "1",
         1,
         false,
         ""},
        {"quoted, the features line and the code broken at 40 characters",
         PlainMail(reply + EachLine(BreakLine(BreakCode(text, 40), kFeaturesLabel, 40),
                                    [](const std::string& l) { return l.empty() ? std::string(">") : "> " + l; })),
         {"quoted", "broken-code", "broken-line"},
         "1",
         afterReply,
         false,
         ""},
        {"all at once: quoted, indented, U+00A0, trailing blanks, doubled line breaks",
         PlainMail(reply + EachLine(ReplaceAll(ReplaceAll(text, " ", kNoBreakSpace), "\n", "\n\n"),
                                    [](const std::string& l) { return "> \t" + l + " "; })),
         {"quoted", "indent", "trailing-space", "no-break-space", "blank-lines"},
         "1",
         afterReply,
         false,
         ""},
        // The sender drops the blanks before its hard line breaks (RFC 3676, 4.2), the space of
        // the bare 复合机数 line with them.
        {"format=flowed with DelSp=yes: the features line flowed over two lines",
         OwnMail("text/plain; charset=utf-8; format=flowed; delsp=yes",
                 ReplaceAll(ReplaceAll(text, " \n", "\n"), ";\xe8\xae\xbe", "; \n\xe8\xae\xbe")),
         {"restored-space"},
         "1",
         1,
         false,
         ""},

        {"two different requests in one mail",
         PlainMail(text + "\n\n" + other),
         {},
         "",
         0,
         false,
         "two different requests, at the mail's body, lines 1-" + std::to_string(requestLines) +
             " and at the mail's body, lines " + std::to_string(requestLines + 2) + "-" +
             std::to_string(2 * requestLines + 1) +
             " (they differ at the mail's body, line 3 and the mail's body, line " + std::to_string(requestLines + 4) +
             ")"},
        {"a different request in the reply than in the attached mail",
         mixed("Content-Type: text/plain; charset=utf-8\n\n" + reply +
                   EachLine(other, [](const std::string& l) { return "> " + l; }),
               attached),
         {},
         "",
         0,
         false,
         "two different requests, at part 1, lines 4-"},
        {"one line quoted one level deeper than the others",
         PlainMail(reply + JoinLines(deeper)),
         {},
         "",
         0,
         false,
         "line 7: quoted otherwise than the line the request begins on (line 4)"},
        {"an indent that is not the same on every line",
         PlainMail(JoinLines(indented)),
         {},
         "",
         0,
         false,
         "line 5: not indented as the line the request begins on (line 1) is"},
        {"a broken code whose lines do not join into a code",
         PlainMail(mangledCode),
         {},
         "",
         0,
         false,
         "the machine code seems to go on on this line"},
        {"an HTML body of the request's bare text, whose lines a mail program runs together",
         OwnMail("text/html; charset=utf-8", text),
         {},
         "",
         0,
         false,
         "the mail's body, line 1: the \xe6\x8e\x88\xe6\x9d\x83\xe4\xba\xa7\xe5\x93\x81 \xe3\x80\x90 line does not end in"},
        {"a line added inside the quoted request",
         PlainMail(reply + ReplaceAll(quoted, "\n> \xe7\xba\xaf", "\n> Note: urgent\n> \xe7\xba\xaf")),
         {},
         "",
         0,
         false,
         "line 9: \"Note: urgent\" is not a line that the composition writes"},
    };
}

}  // namespace arrival_shapes
