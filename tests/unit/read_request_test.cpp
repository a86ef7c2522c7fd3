// The inverse of the composition: a request's text, or the mail that carries it, read back into
// the form file of `machine-code request --form`, which must compose the same text byte for byte.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/Net/MailMessage.h>

#include "cli/read_request.h"
#include "cli/request_options.h"
#include "common/base64.h"
#include "common/wide_to_utf8.h"
#include "common/wx_utf16.h"
#include "mail/html_text.h"
#include "mail/mail_date.h"
#include "mail/mail_reading.h"
#include "mail/mailbox.h"
#include "mail/request_message.h"
#include "platform/charset.h"
#include "request/request_reading.h"
#include "request/request_finding.h"
#include "support/arrival_shapes.h"
#include "support/request_form_cases.h"
#include "support/request_mail_fixtures.h"

namespace {

// Machine code that every composed request carries unless its options name one. Options appends it
// as --machine-code, and Compose passes it to BuildRequestForm when the parsed command holds no
// code. So texts composed from the shared case table all end in the same code, and a read-back
// text can be compared byte for byte with its original.
const char kCode[] = "QkZFQkZCRkYwMDA5MDZFQXxQQzAxfA==";

// Form file bytes shared by ReadRequest tests and ReadFormFixture. Each test sets it from
// FormatRequestForm just before calling Compose with "--form". The parser then reads what was just
// formatted, not a file on disk. Setting it later than that call would compose from the previous
// case's form.
std::string g_formFile;

// The reader ParseRequestCommand calls for a form file. It ignores the path and the error text and
// always succeeds with the bytes of g_formFile. That is why "read.txt" is never opened and needs
// no file behind it.
bool ReadFormFixture(const wxString&, std::string& bytes, std::string&)
{
    bytes = g_formFile;
    return true;
}

// What `request` composes from options ("--name=value"), in the window language given, as UTF-8.
std::string Compose(const std::vector<std::string>& options, int language, std::string& error)
{
    // Options arrive as UTF-8 and go to the parser as wxString, the type the command line hands
    // over.
    std::vector<wxString> arguments;
    for (const std::string& option : options)
        arguments.push_back(wxString::FromUTF8(option));
    RequestCommand command;
    wxString problem;
    // A refused option ends here. The parser's problem becomes the error, and the empty text it
    // returns can never equal a composed request, so a comparison with an expected text also
    // fails.
    if (!ParseRequestCommand(arguments, command, problem, ReadFormFixture)) {
        error = problem.utf8_string();
        return std::string();
    }
    // The language (0 or 1) picks the window's texts, so the same options can be composed under
    // either language.
    const TextCatalogue texts(language);
    // The command's own machine code is used when it has one, otherwise kCode. A form file read
    // back from a request carries its code, so the fallback is not used there.
    const RequestForm form = BuildRequestForm(
        command.m_input, texts, command.m_input.m_machineCode ? *command.m_input.m_machineCode : wxString(kCode));
    // ComposeCheckedRequest reports an absent mandatory value through `missing`. The text is still
    // returned, and only the error string marks it as unfinished.
    MissingValue missing = MissingValue::None;
    const wxString text = ComposeCheckedRequest(form, texts, missing);
    if (missing != MissingValue::None)
        error = "a value is missing";
    // Converted through UTF-16 to UTF-8, so that tests compare the same bytes that read-request is
    // given.
    return WideToUtf8(ToU16(text));
}

// `request --form` on what read-request makes of `bytes`, composed in `language`.
std::string ComposeReadBack(const std::string& bytes, int language, std::string& error)
{
    // The full round trip: bytes are read into a ReadRequestInput, written out as a form file, and
    // composed again by `request --form`.
    ReadRequestInput input;
    wxString problem;
    // A request the reader refuses yields an empty text, with the reader's message as the error.
    if (!ReadRequestBytes(bytes, input, problem)) {
        error = problem.utf8_string();
        return std::string();
    }
    // The reader's findings pass to the composer only through the form file text. Anything
    // FormatRequestForm drops, or that ParseRequestCommand cannot take back, shows up as a
    // difference from the original text.
    g_formFile = FormatRequestForm(input);
    return Compose({"--form", "read.txt"}, language, error);
}

// Turns a case's name and value pairs into "--name=value" options in table order. The machine code
// option is added last, so a case that sets machine-code itself gives the parser two of them.
std::vector<std::string> Options(const request_form_cases::RequestFormCase& c)
{
    std::vector<std::string> options;
    for (const auto& [name, value] : c.m_values)
        options.push_back("--" + name + "=" + value);
    options.push_back(std::string("--machine-code=") + kCode);
    return options;
}

// Forms beyond the shared table: what the composition can write and the reader must still read.
std::vector<request_form_cases::RequestFormCase> MoreCases()
{
    // Every extra case carries a licensee, a reseller and a product version. The pairs are shared
    // so that each row only spells out what it is about.
    const std::pair<std::string, std::string> reseller{"reseller", "R"};
    const std::pair<std::string, std::string> version{"product-version", "V"};
    // Each row holds a description, a window language and its option values. The count 2147483647
    // is the largest signed 32-bit value; the error table below shows 2147483648 refused as
    // reading as 0. The 1200-character licensee makes a line longer than SMTP allows, so the mail
    // must be base64.
    return {
        {"an empty machine code: the text ends in a line feed",
         0,
         {{"licensee", "L"}, reseller, version, {"machine-code", ""}}},
        {"a malformed machine code is kept as it stands",
         1,
         {{"licensee", "L"}, reseller, version, {"machine-code", "not a code!"}}},
        {"Standard, licensee that ends in the Trial marker",
         0,
         {{"licensee", "X(\xe8\xaf\x95\xe7\x94\xa8\xe6\x8e\x88\xe6\x9d\x83)"},
          {"licence-type", "standard"},
          reseller,
          version}},
        {"Standard, licensee that is only the Trial marker",
         0,
         {{"licensee", "(\xe8\xaf\x95\xe7\x94\xa8\xe6\x8e\x88\xe6\x9d\x83)"},
          {"licence-type", "standard"},
          reseller,
          version}},
        {"quotes, blanks and 】 in values, a value that looks like a label",
         1,
         {{"licensee", "\"Quoted\" "},
          {"reseller", " \xe3\x80\x91"},
          {"product-version", "# not a comment"},
          {"live-hp", "2"},
          {"aurora", "1"},
          {"complex-hp", "3"}}},
        {"every complex brand, no other count, only the last feature",
         0,
         {{"licensee", "L"},
          reseller,
          version,
          {"node-servers", ""},
          {"sharp", "1"},
          {"kyocera", "2"},
          {"toshiba", "3"},
          {"km", "4"},
          {"lexmark", "5"},
          {"complex-hp", "6"},
          {"xerox", "7"},
          {"riso", "8"},
          {"aurora", "9"},
          {"features", "domestic OS client"}}},
        {"the largest count the composition writes",
         1,
         {{"licensee", "L"}, reseller, version, {"panels", "2147483647"}, {"safe-copy", "2147483647"}}},
        {"a licensee too long for one line of SMTP (the mail goes as base64)",
         0,
         {{"licensee", std::string(1200, 'x')}, reseller, version}},
    };
}

// Each form is composed once, in its own language. The text is then read back and composed in both
// languages, and both results must equal it. So what the reader keeps does not depend on the
// window language in which the text is recomposed.
TEST(ReadRequest, EveryFormComposesTheSameTextAgainInEitherLanguage)
{
    // The shared case table first, then the extra rows, so a failure names a row of either by its
    // description.
    std::vector<request_form_cases::RequestFormCase> cases = request_form_cases::RequestFormCases();
    for (const auto& c : MoreCases())
        cases.push_back(c);
    for (const auto& c : cases) {
        std::string error;
        const std::string text = Compose(Options(c), c.m_language, error);
        // An option the composer refuses stops the whole test, since the read-back of an empty
        // text would only add noise.
        ASSERT_EQ(error, "") << c.m_what;
        for (int language : {0, 1}) {
            std::string readError;
            EXPECT_EQ(ComposeReadBack(text, language, readError), text) << c.m_what << ", language " << language;
            EXPECT_EQ(readError, "") << c.m_what;
        }
    }
}

// The text as it reaches the vendor by other roads reads as the text itself.
TEST(ReadRequest, LineEndsByteOrderMarkAndBlankLinesAround)
{
    std::string error;
    // Counts are included so that the text has a complex-device line as well as the mandatory
    // ones.
    const std::string text = Compose({"--licensee=L", "--reseller=R", "--product-version=V", "--sharp=2"}, 0, error);
    ASSERT_EQ(error, "");
    // Every LF becomes CRLF, including the ones between the lines and, in the cases, the ones
    // added around the text.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Each row wraps the same text in what an editor or the clipboard adds: a final line feed,
    // CRLF, a UTF-8 byte order mark, blank or white-space lines before and after. The last row
    // combines all of them.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"as printed: a line feed after the last line", text + "\n"},
        {"CRLF line ends (a Windows editor, the clipboard of a mail program)", crlf + "\r\n"},
        {"a UTF-8 byte order mark (Notepad)", "\xEF\xBB\xBF" + text},
        {"blank lines and blanks around it", "\n  \n\t\n" + text + "\n\n \r\n"},
        {"all of them", "\xEF\xBB\xBF\r\n\r\n" + crlf + "\r\n\r\n"},
    };
    // Read back and composed in language 1 while the text was composed in language 0, so the
    // comparison also crosses languages.
    for (const auto& c : cases) {
        std::string readError;
        EXPECT_EQ(ComposeReadBack(c.bytes, 1, readError), text) << c.what;
        EXPECT_EQ(readError, "") << c.what;
    }
}

// Each row changes one line of the example request; the error names that line and says why.
TEST(ReadRequest, ALineThatDoesNotFitIsNamed)
{
    std::string error;
    // The example has a product line, an edition line, the three values, three counts and a
    // safe-copy feature count, which gives the thirteen lines listed below.
    const std::string text = Compose({"--licensee=Example Co", "--reseller=R", "--product-version=V3.0.0",
                                      "--pure-printers=5", "--sharp=2", "--card-readers=3", "--safe-copy=2"},
                                     0, error);
    ASSERT_EQ(error, "");
    // The example's lines, 1-based: 1 product, 2 edition, 3 licensee, 4 reseller, 5 version,
    // 6 pure printers, 7 complex devices, 8 card readers, 9 node servers, 10 features, 11 blank,
    // 12 "机器码:", 13 the code.
    std::vector<std::string> lines;
    // Splits at each LF. When no LF follows, find returns npos and substr takes the rest, so a
    // text without a final line feed ends in its last line. Example: "a\nb" gives {"a", "b"}, and
    // "a\n" gives {"a", ""}. The 13-line assertion therefore also says that the composed text does
    // not end in a line feed.
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 13u) << text;
    auto with = [&lines](std::size_t line, const std::string& replacement) {
        std::string out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i + 1 == line) {
                if (replacement != "\x7f")  // a DEL alone drops the line
                    out += replacement + "\n";
            } else {
                out += lines[i] + "\n";
            }
        }
        return out;
    };
    // Only the start of each message is compared (see the loop), so a row fixes the line number
    // and reason and leaves the rest free. The UTF-8 rows compute their byte offset from the whole
    // composed text. `with` leaves every earlier line byte for byte the same, and the bad sequence
    // follows the first two characters of the value. So text.find("Example Co") + 2 is its offset,
    // counted from the start of the text and not from its line.
    const struct {
        const char* what;
        std::string bytes;
        std::string expected;  // the start of the error
    } cases[] = {
        {"not a request at all", "Dear vendor,\nplease send a licence.\n", "line 1: not a licence request"},
        {"nothing but blank lines", "\n \n", "the text is empty"},
        {"a field twice", with(6, lines[5] + "\n" + lines[5]),
         "line 7: the 纯打印机数 【 line a second time (the first is line 6)"},
        {"the reseller twice", with(5, lines[3] + "\n" + lines[4]), "line 5: the 代理商名称 【 line a second time"},
        {"a line the composition never writes", with(8, "备注 【please hurry】"),
         "line 8: \"备注 【please hurry】\" is not a line"},
        {"a count that is not digits", with(6, "纯打印机数 【5x】"),
         "line 6: the 纯打印机数 【 line: the count \"5x\" is not a number"},
        {"a negative count", with(8, "刷卡器数量【-3】"), "line 8: the 刷卡器数量【 line: the count \"-3\" is not"},
        {"a count of zero", with(8, "刷卡器数量【00】"), "line 8: the 刷卡器数量【 line: the count \"00\" reads as 0"},
        {"a count beyond 32 bits", with(8, "刷卡器数量【2147483648】"),
         "line 8: the 刷卡器数量【 line: the count \"2147483648\" reads as 0"},
        {"a brand count that is not digits", with(7, "复合机数 夏普【two】"),
         "line 7: the count of 夏普: the count \"two\""},
        {"a brand twice", with(7, "复合机数 夏普【2】夏普【3】"), "line 7: the brand 夏普 a second time"},
        {"brands out of order", with(7, "复合机数 京瓷【2】夏普【3】"), "line 7: the brand 夏普 after a brand"},
        {"something else on the brand line", with(7, "复合机数 夏普【2】 and more"),
         "line 7: \" and more\" is not a brand's count"},
        {"a line out of order", with(9, lines[8] + "\n在线打印机 惠普【4】"),
         "line 10: the 在线打印机 惠普【 line after lines"},
        {"a mandatory line missing", with(7, "\x7f"),
         "line 7: the composition writes the 复合机数 line before this line"},
        {"an unknown product", with(1, "授权产品 【Other】"), "line 1: \"Other\" is not one of the two products"},
        {"another edition", with(2, "版本 【标准版】"), "line 2: the edition is \"标准版\""},
        {"no closing bracket", with(4, "代理商名称 【R"), "line 4: the 代理商名称 【 line does not end in 】"},
        {"an empty reseller", with(4, "代理商名称 【】"), "line 4: the 代理商名称 【 line holds nothing"},
        {"an empty licensee", with(3, "授权用户全称 【】"), "line 3: the licensee is empty"},
        {"an unknown feature", with(10, "选购功能列表 【刷卡打印;飞行打印;】"),
         "line 10: \"飞行打印\" is not the Chinese name"},
        {"an English feature name", with(10, "选购功能列表 【Swipe print;】"),
         "line 10: \"Swipe print\" is not the Chinese name"},
        {"a feature twice", with(10, "选购功能列表 【刷卡打印;刷卡打印;】"),
         "line 10: the feature 刷卡打印 a second time"},
        {"features out of the table's order", with(10, "选购功能列表 【漫游打印;刷卡打印;】"),
         "line 10: the feature 刷卡打印 after one"},
        {"a feature count that is not digits", with(10, "选购功能列表 【安全复印x台;】"),
         "line 10: the 安全复印 count: the count \"x\""},
        {"a feature count of zero", with(10, "选购功能列表 【安全复印0台;】"),
         "line 10: the 安全复印 count: the count \"0\" reads as 0"},
        {"the counts in the wrong order", with(10, "选购功能列表 【复印快照1台;安全复印2台;】"),
         "line 10: the 安全复印 count after"},
        {"a features list without its last \";\"", with(10, "选购功能列表 【刷卡打印】"),
         "line 10: the features list does not end"},
        {"an empty features list", with(10, "选购功能列表 【】"), "line 10: the features list is empty"},
        {"no blank line before the code", with(11, "\x7f"), "line 11: the composition writes the blank line"},
        {"the text ends early", lines[0] + "\n" + lines[1] + "\n", "the text ends before the 授权用户全称 【 line"},
        // No field of the window holds a control character, so no request does: request --form
        // would refuse the form file of one.
        {"a tab in a value", with(3, "授权用户全称 【Example\tCo】"),
         "line 3: a control character (U+0009); no field of the window holds one"},
        // A CR alone ends a line (as old Mac editors write them), so it cuts the value's line.
        {"a CR inside a line", with(4, "代理商名称 【R\rS】"), "line 4: the 代理商名称 【 line does not end in 】"},
        {"an escape in a count", with(8, "刷卡器数量【3\x1b[2J】"), "line 8: a control character (U+001B)"},
        {"a NUL", with(5, std::string("授权版本 【V3") + '\0' + "】"), "line 5: a control character (U+0000)"},
        {"DEL in the features", with(10, "选购功能列表 【刷卡打印;\x7f】"), "line 10: a control character (U+007F)"},
        {"C1 in the machine code", with(13, "QkZF\xc2\x9b"), "line 13: a control character (U+009B)"},
        {"a line that is no line of it, its escape shown escaped", with(2, "\x1b]0;title\x07"),
         "line 2: \"\\x1B]0;title\\x07\" is not a line"},
        {"a first line with an escape", "\x1b[2J\x07hello\n",
         "line 1: not a licence request: it begins with \"\\x1B[2J\\x07hello\""},
        // Strictly UTF-8: the line and the byte offset of the first sequence that is not.
        {"past U+10FFFF",
         with(3,
              "授权用户全称 【Ex\xf4\x90\x80\x80"
              "ample】"),
         "line 3: not UTF-8 at byte offset " + std::to_string(text.find("Example Co") + 2) +
             ": F4 90 80 80 encodes U+110000, past U+10FFFF"},
        {"an overlong \"/\"",
         with(5,
              "授权版本 【V3\xe0\x80\xaf"
              "0】"),
         "line 5: not UTF-8 at byte offset " + std::to_string(text.find("V3.0.0") + 2) +
             ": E0 80 AF is an overlong form of U+002F"},
        {"a surrogate", with(4, "代理商名称 【\xed\xa0\x80】"), "line 4: not UTF-8 at byte offset "},
        {"GBK", "\xca\xda\xc8\xa8\xb2\xfa\xc6\xb7 \xa1\xbe\n",
         "line 1: not UTF-8 at byte offset 0: CA is cut short (CA begins a character of 2 bytes); the text reads as GBK"},
    };
    // Every row must be refused, and the message must begin with the row's expected text. The
    // length of `expected` decides how much of the message is checked.
    for (const auto& c : cases) {
        ReadRequestInput input;
        wxString problem;
        EXPECT_FALSE(ReadRequestBytes(c.bytes, input, problem)) << c.what;
        const std::string message = problem.utf8_string();
        EXPECT_EQ(message.substr(0, c.expected.size()), c.expected) << c.what << "\nactual: " << message;
    }
}

// The mail that FillRequestMessage makes, as the relay receives it.
std::string RequestMail(const std::string& text, const std::string& reseller, const std::string& replyTo)
{
    // Builds the mail exactly as `request` sends it, with fixed sender and recipient addresses on
    // the reserved .invalid domain. MailMessage::write produces the header, a blank line and the
    // body as they go over the wire.
    Poco::Net::MailMessage message;
    // The request text and the reseller go in as UTF-16, as the window holds them. The reseller is
    // written out in the subject the mail test checks.
    FillRequestMessage(message, "licensing@test.invalid", "requests@test.invalid", ToU16(wxString::FromUTF8(text)),
                       ToU16(wxString::FromUTF8(reseller)), replyTo);
    std::ostringstream out;
    message.write(out);
    return out.str();
}

// Decodes a base64 fixture. A bad fixture is reported through EXPECT_TRUE but does not stop the
// test, and whatever bytes the decoder left are returned.
std::string FromBase64(const std::string& text)
{
    std::string bytes;
    EXPECT_TRUE(Base64Decode(text, bytes)) << text;
    return bytes;
}

// Quoted-printable as a mail program writes it: every byte outside printable ASCII as =XX,
// lines broken softly at 76 characters.
std::string QuotedPrintable(const std::string& text)
{
    // Upper-case hexadecimal digits, as quoted-printable writes them after "=".
    static const char kHex[] = "0123456789ABCDEF";
    std::string out, line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // An LF ends a line for good: it becomes the hard CRLF line end, and the line being built
        // starts empty.
        if (c == '\n') {
            out += line + "\r\n";
            line.clear();
            continue;
        }
        // Only printable ASCII from "!" to "~" other than "=" stays as it is. Space and tab are
        // encoded too, which keeps white space from ending a line. Example: byte 0xE6 becomes
        // "=E6", and byte 0x3D ("=") becomes "=3D".
        std::string piece = c >= 33 && c <= 126 && c != '=' ? std::string(1, static_cast<char>(c))
                                                            : std::string{'=', kHex[c >> 4], kHex[c & 15]};
        if (line.size() + piece.size() > 75) {
            out += line + "=\r\n";
            line.clear();
        }
        line += piece;
    }
    // The last line gets no CRLF, as the body's own last line had no LF after it.
    return out + line;
}

// The mail that carries a request, as relays and mail programs deliver it: the request reads as
// the text that was sent, and the header fields come along.
TEST(ReadRequest, MailsInEveryTransferEncodingAndCharset)
{
    std::string error;
    const std::vector<std::string> example = {"--licensee=Example Co",
                                              "--reseller=Example Reseller",
                                              "--product-version=V3.0.0",
                                              "--pure-printers=5",
                                              "--sharp=2",
                                              "--card-readers=3"};
    // The plain example, composed in language 0. The next texts vary it in the ways the mail rows
    // need.
    const std::string text = Compose(example, 0, error);
    std::vector<std::string> longOptions = example;
    // A 1200-character licensee makes the request's line too long for SMTP, so RequestMail sends
    // that mail as base64.
    longOptions[0] = "--licensee=" + std::string(1200, 'L');
    const std::string longText = Compose(longOptions, 0, error);
    std::vector<std::string> smile = example;
    // A licensee with a character beyond the Basic Multilingual Plane, for the GB18030 row: in
    // GB18030 such a character takes four bytes.
    smile[0] = "--licensee=Smile \xf0\x9f\x98\x80 Co";
    smile[1] = "--reseller=\xe7\xa4\xba\xe4\xbe\x8b\xe4\xbb\xa3\xe7\x90\x86";  // 示例代理
    const std::string smileText = Compose(smile, 0, error);
    std::vector<std::string> company = smile;
    company[0] = "--licensee=\xe7\xa4\xba\xe4\xbe\x8b\xe5\x85\xac\xe5\x8f\xb8";  // 示例公司
    // The text the GBK fixture mail carries, a licensee GBK can encode, which the smile licensee
    // is not.
    const std::string companyText = Compose(company, 0, error);
    // Compose writes `error` only on failure and never clears it, so one check after all four
    // compositions catches a failure of any of them.
    ASSERT_EQ(error, "");

    const std::string sent = RequestMail(text, "Example Reseller", "buyer@example.test");
    // The header keeps the CRLF of its last field (+2), and the body starts after the blank line
    // (+4). Each variant below is a new header, a CRLF and a body.
    const std::string head = sent.substr(0, sent.find("\r\n\r\n") + 2);
    const std::string body = sent.substr(sent.find("\r\n\r\n") + 4);
    // Every transfer-encoding variant replaces this exact field, so the mail must go as 8bit for
    // the rows below to mean anything.
    ASSERT_NE(head.find("Content-Transfer-Encoding: 8bit"), std::string::npos) << head;
    // Returns the header with one field text replaced. A text that is absent fails the test
    // through EXPECT_NE and leaves the header unchanged, which keeps a later replace from being
    // handed npos.
    auto replaced = [&head](const std::string& from, const std::string& to) {
        std::string out = head;
        const std::size_t at = out.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? out : out.replace(at, from.size(), to);
    };
    const std::string base64Head = replaced("Content-Transfer-Encoding: 8bit", "Content-Transfer-Encoding: base64");
    const std::string qpHead =
        replaced("Content-Transfer-Encoding: 8bit", "Content-Transfer-Encoding: quoted-printable");
    // A quoted GB18030 charset, and on the next line "BASE64" in upper case, so that both charset
    // and encoding names must be matched without regard to case. 31 is the length of
    // "Content-Transfer-Encoding: 8bit".
    std::string gbHead = replaced("charset=UTF-8", "charset=\"GB18030\"");
    gbHead.replace(gbHead.find("Content-Transfer-Encoding: 8bit"), 31, "Content-Transfer-Encoding: BASE64");
    // GBK is declared while the encoding stays 8bit, so the fixture's GBK bytes go in raw.
    const std::string gbkHead = replaced("charset=UTF-8", "charset=gbk");
    // An empty string to which the 76-character lines are added.
    std::string wrapped = base64Head.substr(0, 0);
    const std::string bodyBase64 = Base64Encode(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    // The body as base64 in lines of 76 with CRLF after each, the most a base64 line in a mail
    // holds. Example: 200 base64 characters give lines of 76, 76 and 48.
    for (std::size_t at = 0; at < bodyBase64.size(); at += 76)
        wrapped += bodyBase64.substr(at, 76) + "\r\n";
    // Every CR is dropped, in the header and in the body, as a Unix mail program saves a mail. The
    // mbox row puts a From_ line before the same bytes.
    std::string lfOnly;
    for (char c : sent)
        if (c != '\r')
            lfOnly += c;
    const std::string boundary = "----=_Part_7_1234";

    struct Case {
        const char* what;
        std::string mail;
        std::string expected;  // the request text it carries
    };
    // Each row is a whole mail and the request text it must yield. The multipart row nests the
    // quoted-printable text part beside an HTML part, so the reader must choose the text/plain
    // part.
    std::vector<Case> cases = {
        {"as the relay delivers it: 8bit UTF-8", sent, text},
        {"with a relay's folded Received fields before it",
         "Received: from client.test (client.test [127.0.0.1])\r\n\tby relay.test with ESMTP id 42;\r\n"
         "\tThu, 17 Dec 2026 12:00:00 +0800\r\nReturn-Path: <licensing@test.invalid>\r\n" +
             sent,
         text},
        {"in an mbox file", "From licensing@test.invalid Thu Dec 17 12:00:00 2026\n" + lfOnly, text},
        {"line feeds alone (saved by a Unix mail program)", lfOnly, text},
        {"base64, as the mail goes with a line too long for SMTP", RequestMail(longText, "R", "b@x.test"), longText},
        {"base64 in lines of 76, re-encoded on the way", base64Head + "\r\n" + wrapped, text},
        {"quoted-printable, re-encoded by a relay without 8BITMIME", qpHead + "\r\n" + QuotedPrintable(body), text},
        {"GBK, 8bit", gbkHead + "\r\n" + FromBase64(request_mail_fixtures::kGbkBase64), companyText},
        {"forwarded: multipart/alternative with a quoted-printable text part",
         replaced("Content-Type: text/plain; charset=UTF-8",
                  "Content-Type: multipart/alternative;\r\n\tboundary=\"" + boundary + "\"") +
             "\r\nThis is a multi-part message in MIME format.\r\n--" + boundary +
             "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
             QuotedPrintable(body) + "\r\n--" + boundary +
             "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>x</p>\r\n--" + boundary + "--\r\n",
         text},
    };
    // Wine has no table for GB18030 (Windows' code page 54936); Windows and glibc have.
    std::string probe;
    // GB18030 decoding is probed with the same four bytes that TheSystemsChineseCharsets checks
    // against U+1F600. Where the system cannot decode them, the row is left out and a line is
    // printed, so the run shows what was not tested.
    if (DecodeChineseCharset(ChineseCharset::Gb18030, "\x94\x39\xFC\x36", probe))
        cases.push_back({"GB18030 in base64, a character beyond the BMP",
                         gbHead + "\r\n" + request_mail_fixtures::kGb18030Base64 + "\r\n", smileText});
    else
        std::printf("The GB18030 row is left out: this system has no GB18030 table (Wine)\n");
    // Every mail must be read and recognised as a mail, with header fields found. Its form is then
    // composed in language 1 and compared with the text the row names, whatever language the text
    // was composed in.
    for (const auto& c : cases) {
        ReadRequestInput input;
        wxString problem;
        ASSERT_TRUE(ReadRequestBytes(c.mail, input, problem)) << c.what << ": " << problem;
        ASSERT_TRUE(input.m_mail.has_value()) << c.what;
        g_formFile = FormatRequestForm(input);
        std::string composeError;
        EXPECT_EQ(Compose({"--form", "read.txt"}, 1, composeError), c.expected) << c.what << "\n" << g_formFile;
    }

    // The mail's header fields on the form as sent: the Reply-To given to RequestMail, and the
    // subject FillRequestMessage writes from the reseller and that address.
    ReadRequestInput input;
    wxString problem;
    ASSERT_TRUE(ReadRequestBytes(sent, input, problem)) << problem;
    EXPECT_EQ(input.m_mail->m_replyTo, "buyer@example.test");
    // 授权申请-Example Reseller-buyer@example.test
    EXPECT_EQ(input.m_mail->m_subject,
              "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-Example Reseller-buyer@example.test");
    // Only the shape of the Message-ID and the presence of the Date are checked, because
    // MailMessage writes its own values for these.
    EXPECT_EQ(input.m_mail->m_messageId.front(), '<');
    EXPECT_NE(input.m_mail->m_date, "");
    // The reply-to reaches the form file as a quoted value on its own line, which is how `request
    // --form` picks it up again.
    EXPECT_NE(FormatRequestForm(input).find("\nreply-to = \"buyer@example.test\"\n"), std::string::npos);
}

// The form file without its reply-to line: a mail of the customer's own carries its own header.
std::string WithoutReplyTo(const std::string& form)
{
    // Cuts out the line that begins with "reply-to = " and keeps the newline before it. Example:
    // "a\nreply-to = \"x\"\nb" gives "a\n" followed by "b". A form with no such line is returned
    // as it is.
    const std::size_t at = form.find("\nreply-to = ");
    return at == std::string::npos ? form : form.substr(0, at + 1) + form.substr(form.find('\n', at + 1) + 1);
}

// Every shape in which a request arrives gives the form of the mail as sent (and so its text, by
// request --form), found where it stands and mended as the shape needs; or a refusal that names
// the lines.
TEST(ReadRequest, EveryArrivalShapeGivesTheSentFormOrNamesTheLines)
{
    std::string error;
    // Composed in language 1 and composed again in language 0 below, so each shape's read-back
    // also crosses languages.
    const std::string text = Compose(arrival_shapes::ArrivalForm(), 1, error);
    ASSERT_EQ(error, "");
    const std::string sent = RequestMail(text, "R", "buyer@example.test");
    ReadRequestInput original;
    wxString problem;
    // The form of the unchanged mail is what every shape that keeps the original header must
    // reproduce exactly.
    ASSERT_TRUE(ReadRequestBytes(sent, original, problem)) << problem;
    const std::string form = FormatRequestForm(original);
    ASSERT_NE(form.find("\nreply-to = \"buyer@example.test\"\n"), std::string::npos) << form;

    // Each shape is either refused with a message holding its m_refusal, or read. If read, its
    // form, repairs, part and first line must match what the shape expects, and composing its form
    // must give the sent text again.
    for (const arrival_shapes::ArrivalShape& shape : arrival_shapes::ArrivalShapes(sent)) {
        ReadRequestInput input;
        const bool read = ReadRequestBytes(shape.m_bytes, input, problem);
        if (!shape.m_refusal.empty()) {
            EXPECT_FALSE(read) << shape.m_what;
            EXPECT_NE(problem.utf8_string().find(shape.m_refusal), std::string::npos)
                << shape.m_what << "\nexpected: " << shape.m_refusal << "\nactual:   " << problem;
            continue;
        }
        ASSERT_TRUE(read) << shape.m_what << ": " << problem;
        const std::string readForm = FormatRequestForm(input);
        // A shape that keeps the original header must also keep the Message-ID and Date. Other
        // shapes, such as a text pasted into a mail of the customer's own, carry a different
        // header, so reply-to is left out of the comparison.
        if (shape.m_originalHeader) {
            EXPECT_EQ(readForm, form) << shape.m_what;
            ASSERT_TRUE(input.m_mail && original.m_mail) << shape.m_what;
            EXPECT_EQ(input.m_mail->m_messageId, original.m_mail->m_messageId) << shape.m_what;
            EXPECT_EQ(input.m_mail->m_date, original.m_mail->m_date) << shape.m_what;
        } else {
            EXPECT_EQ(WithoutReplyTo(readForm), WithoutReplyTo(form)) << shape.m_what;
        }
        EXPECT_EQ(RepairNames(input.m_place.m_repairs), shape.m_repairs) << shape.m_what;
        EXPECT_EQ(input.m_place.m_part, shape.m_part) << shape.m_what;
        EXPECT_EQ(input.m_place.m_firstLine, shape.m_firstLine) << shape.m_what;
        g_formFile = readForm;
        std::string composeError;
        EXPECT_EQ(Compose({"--form", "read.txt"}, 0, composeError), text) << shape.m_what;
    }
}

// Whole-code predicate for FindRequests that accepts any non-empty code, so pieces of a broken
// code are joined.
bool AnyCodeIsWhole(const wxString& code)
{
    return !code.empty();
}

// Whole-code predicate that accepts nothing, so FindRequests never treats joined pieces as a code.
bool NoCodeIsWhole(const wxString&)
{
    return false;
}

// The finder's rules one by one, where the shapes above do not reach: what it takes as a value's
// own, where a request ends, and which copy of one it reads.
TEST(ReadRequest, TheFinderMendsOnlyWhatMailProgramsDamage)
{
    std::string error;
    // Two blanks that a value may hold as its own characters, which the finder must not confuse
    // with the space before a label's bracket.
    const std::string nbsp = arrival_shapes::kNoBreakSpace, ideographic = arrival_shapes::kIdeographicSpace;
    const std::string code = arrival_shapes::LongMachineCode();
    const std::string plain =
        Compose({"--licensee=L", "--reseller=R", "--product-version=V", "--machine-code=" + code}, 0, error);
    const std::string ownBlanks = Compose({"--licensee=A" + nbsp + "B" + ideographic + "C", "--reseller=R",
                                           "--product-version=V", "--machine-code=" + code},
                                          0, error);
    const std::string noCode =
        Compose({"--licensee=L", "--reseller=R", "--product-version=V", "--machine-code="}, 0, error);
    ASSERT_EQ(error, "");
    // The number of lines of the plain request. Each row states the line range it expects in terms
    // of this count.
    const std::size_t lines = arrival_shapes::SplitLines(plain).size();
    // Brands on the 复合机数 line: 夏普 and 京瓷.
    const std::string brands = Compose(
        {"--licensee=L", "--reseller=R", "--product-version=V", "--sharp=2", "--kyocera=3", "--machine-code=" + code},
        0, error);
    const std::size_t brandLines = arrival_shapes::SplitLines(brands).size();
    // Broken after 复合机数 (its space gone with the break) and inside 京瓷【3】.
    std::string brokenBrands = arrival_shapes::ReplaceAll(brands, "\xe5\xa4\x8d\xe5\x90\x88\xe6\x9c\xba\xe6\x95\xb0 ",
                                                          "\xe5\xa4\x8d\xe5\x90\x88\xe6\x9c\xba\xe6\x95\xb0\n");
    // Nine bytes past the start of the brand's name and opening bracket, that is three characters
    // of three UTF-8 bytes each. The LF therefore lands right after the bracket, before the count.
    brokenBrands.insert(brokenBrands.find("\xe4\xba\xac\xe7\x93\xb7\xe3\x80\x90") + 9, "\n");
    using arrival_shapes::ReplaceAll;
    // Each row holds a text, the request text it must read as (empty when refused), the repairs
    // made, the first and last lines taken, and a refusal fragment. The broken brand line takes
    // two more lines than the whole one, hence brandLines + 2. The row with an empty code ends one
    // line short, since there the code line is empty.
    const struct {
        const char* what;
        std::string text;
        std::string expected;  // the request text read; empty when refused
        std::vector<std::string> repairs;
        int first, last;  // the lines it takes
        std::string refusal;
    } cases[] = {
        {"a value's own U+00A0 and U+3000 stay while the labels have their spaces",
         ownBlanks,
         ownBlanks,
         {},
         1,
         static_cast<int>(lines),
         ""},
        {"U+3000 in the labels leaves a value's U+3000 and U+00A0 as they are",
         ReplaceAll(ownBlanks, " \xe3\x80\x90", ideographic + "\xe3\x80\x90"),
         ownBlanks,
         {"ideographic-space"},
         1,
         static_cast<int>(lines),
         ""},
        {"a line after the code (a signature without a blank line before it) is none of the request",
         plain + "\nJohn",
         plain,
         {},
         1,
         static_cast<int>(lines),
         ""},
        {"an empty code, then a blank line and a signature",
         noCode + "\nBest regards",
         noCode,
         {},
         1,
         static_cast<int>(lines) - 1,
         ""},
        {"a quoted blank line written without its \">\"",
         arrival_shapes::EachLine(plain, [](const std::string& l) { return l.empty() ? l : "> " + l; }),
         plain,
         {"quoted"},
         1,
         static_cast<int>(lines),
         ""},
        {"the request twice, the damaged copy second: the mended copy is not the one read",
         plain + "\n\n" + ReplaceAll(plain, "\n", " \n"),
         plain,
         {},
         1,
         static_cast<int>(lines),
         ""},
        {"the 复合机数 line broken between its brands and inside one, its label's space dropped at a break",
         brokenBrands,
         brands,
         {"restored-space", "broken-line"},
         1,
         static_cast<int>(brandLines) + 2,
         ""},
        {"a line after a broken features line that begins as a line does is not joined to it",
         ReplaceAll(plain, ";\xe3\x80\x91", ";\n\xe6\x9c\xba\xe5\x99\xa8\xe7\xa0\x81:"),
         "",
         {},
         0,
         0,
         "line 8: the \xe9\x80\x89\xe8\xb4\xad\xe5\x8a\x9f\xe8\x83\xbd\xe5\x88\x97\xe8\xa1\xa8 \xe3\x80\x90 line does not end in"},
        {"the text ends before the code label",
         plain.substr(0, plain.find("\n\n")),
         "",
         {},
         0,
         0,
         "the text ends before the blank line (the request that begins at line 1)"},
        {"a product line that is nothing else",
         "Hello\n\xe6\x8e\x88\xe6\x9d\x83\xe4\xba\xa7\xe5\x93\x81 "
         "\xe3\x80\x90x\xe3\x80\x91\nbye",
         "",
         {},
         0,
         0,
         "line 2: \"x\" is not one of the two products"},
        {"no product line at all, though the rest is there",
         plain.substr(plain.find('\n') + 1),
         "",
         {},
         0,
         0,
         "line 1: not a licence request: it begins with"},
    };
    // A row with a refusal must be refused with that fragment in the message. Any other row is
    // composed again from its form and checked against the expected text, the repair names and the
    // line range, which has no meaning for a refused row.
    for (const auto& c : cases) {
        ReadRequestInput input;
        wxString problem;
        const bool read = ReadRequestBytes(c.text, input, problem);
        if (!c.refusal.empty()) {
            EXPECT_FALSE(read) << c.what;
            EXPECT_NE(problem.utf8_string().find(c.refusal), std::string::npos)
                << c.what << "\nexpected: " << c.refusal << "\nactual:   " << problem;
            continue;
        }
        ASSERT_TRUE(read) << c.what << ": " << problem;
        g_formFile = FormatRequestForm(input);
        std::string composeError;
        EXPECT_EQ(Compose({"--form", "read.txt"}, 0, composeError), c.expected) << c.what;
        EXPECT_EQ(RepairNames(input.m_place.m_repairs), c.repairs) << c.what;
        EXPECT_EQ(input.m_place.m_firstLine, c.first) << c.what;
        EXPECT_EQ(input.m_place.m_lastLine, c.last) << c.what;
    }

    // A code of mail programs' width broken in two only where its halves join into a whole one.
    const std::vector<std::string> pieces = {std::string(40, 'Q'), "QQQQ"};
    // The plain request up to and including its last LF, so the code line is gone. It is followed
    // by a 40-character and a 4-character piece on two lines.
    const wxString broken = wxString::FromUTF8(plain.substr(0, plain.rfind('\n') + 1) + pieces[0] + "\n" + pieces[1]);
    // With a predicate that accepts any code, the two pieces join into one 44-character code, and
    // the repair is named broken-code.
    const std::vector<FoundRequest> joined = FindRequests(broken, AnyCodeIsWhole);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_TRUE(joined[0].m_text.EndsWith(wxString(std::string(44, 'Q'))));
    EXPECT_EQ(RepairNames(joined[0].m_repairs), std::vector<std::string>{"broken-code"});
    // With a predicate that accepts none, the pieces are not joined. The request is still found,
    // but with an error that it seems to go on, so the join depends only on the predicate.
    const std::vector<FoundRequest> apart = FindRequests(broken, NoCodeIsWhole);
    ASSERT_EQ(apart.size(), 1u);
    EXPECT_NE(apart[0].m_error.m_reason.Find("seems to go on"), wxNOT_FOUND);
}

// HTML as a mail program shows it: markup gone, nothing run or fetched, blocks as lines.
TEST(ReadRequest, HtmlBodiesAsAMailProgramShowsThem)
{
    // Each row is HTML and the text a mail program shows for it. Breaks, blocks, preformatted
    // text, blockquotes and tables decide the lines, while scripts, styles, comments, images and
    // unclosed markup contribute nothing.
    const struct {
        const char* what;
        std::string html;
        std::string text;
    } cases[] = {
        {"blocks and breaks as lines; <br><br> and an empty block's <br> an empty line",
         "<div>a</div><div>b<br></div><div><br></div><p>c<br><br>d</p>", "a\nb\n\nc\n\nd"},
        {"white space collapses, and none begins or ends a line", "  <p>\n  a \t\r\n b  </p>  x ", "a b\nx"},
        {"references; U+00A0 a space that stays; unknown ones as they stand",
         "&lt;b&gt; &amp;&#12304;x&#x3011;&nbsp;&nbsp;y &foo; &amp", "<b> &\xe3\x80\x90x\xe3\x80\x91  y &foo; &amp"},
        {"U+00A0 written as itself is a space too",
         "a\xc2\xa0\xc2\xa0"
         "b\xc2\xa0",
         "a  b "},
        {"references to no character", "&#0;&#xD800;&#99999999999;", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"what no mail program shows",
         "<!DOCTYPE html><html><head><title>T</title><style>p{color:red}</style>"
         "<script>if (a<b) document.write('</p>x')</script></head><body><!-- note -->text<?xml x?>"
         "<img src=\"https://example.test/track.gif\" alt=\"alt\"></body></html>",
         "text"},
        {"an attribute holding \">\"", "<a title=\"1 > 0\" href='x>y'>link</a>", "link"},
        {"preformatted text keeps its spaces and lines", "<pre>\n a  b\n\nc</pre>d", " a  b\n\nc\nd"},
        {"blockquotes quote their lines, an empty one with \">\" alone",
         "<p>top</p><blockquote>q1<br><br>q2<blockquote>deep</blockquote></blockquote>end",
         "top\n> q1\n>\n> q2\n>> deep\nend"},
        {"table cells apart on one line, rows as lines",
         "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
        {"a \"<\" that begins no markup is text", "1 < 2 <3", "1 < 2 <3"},
        {"markup that does not close ends the text", "a<div class=\"x", "a"},
        {"a comment that does not close ends the text", "a<!-- b", "a"},
    };
    // HtmlToText is called on its own, outside any mail, so each rule is checked apart from the
    // reading of a mail.
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToText(c.html), c.text) << c.what;
}

TEST(ReadRequest, EncodedWordsOfSubjects)
{
    // Header values and what DecodeHeaderWords gives for them. Encoded words that decode are
    // replaced, and anything that does not (unknown charset, malformed, bytes not of their
    // charset, too long) stays as written. Raw bytes that are not UTF-8 become U+FFFD.
    const struct {
        const char* what;
        std::string value;
        std::string expected;
    } cases[] = {
        {"plain text", "Licence request", "Licence request"},
        {"as this program writes it: Q words of UTF-8, folded",
         "=?UTF-8?q?=E6=8E=88=E6=9D=83?=\r\n =?UTF-8?q?=E7=94=B3=E8=AF=B7-R-b=40x?=",
         "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-R-b@x"},
        {"B words of GBK that split a character between them",
         "=?GBK?B?ytrIqMnqxw==?= =?gbk?b?6y3KvsD9tPrA7S1idXllckBleGFtcGxlLnRlc3Q=?=",
         "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-\xe7\xa4\xba\xe4\xbe\x8b\xe4\xbb\xa3\xe7\x90\x86-buyer@example.test"},
        {"underscores are blanks in Q, text around the words stays", "Re: =?utf-8?Q?a_b?= (fwd)", "Re: a b (fwd)"},
        {"an unknown charset stays as it stands", "=?x-unknown?q?abc?=", "=?x-unknown?q?abc?="},
        {"a malformed word stays as it stands", "=?utf-8?x?abc?= =?utf-8?q?a b?=", "=?utf-8?x?abc?= =?utf-8?q?a b?="},
        {"a word whose bytes are not of its charset stays", "=?utf-8?q?a=FFb?=", "=?utf-8?q?a=FFb?="},
        {"raw bytes that are not UTF-8 become U+FFFD",
         "a\xFF"
         "b",
         "a\xef\xbf\xbd"
         "b"},
        {"a word longer than any mail program writes stays",
         "=?utf-8?q?" + std::string(1000, 'a') + "?=", "=?utf-8?q?" + std::string(1000, 'a') + "?="},
        {"an RFC 2231 language", "=?utf-8*zh?q?=E4=B8=AD?=", "\xe4\xb8\xad"},
    };
    // Only the decoding of one header value is checked here, with no mail around it.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHeaderWords(c.value), c.expected) << c.what;
}

TEST(ReadRequest, MailsThatCarryNoRequestAreRefused)
{
    std::string error;
    const std::string text = Compose({"--licensee=L", "--reseller=R", "--product-version=V"}, 0, error);
    const std::string sent = RequestMail(text, "R", "b@x.test");
    // The header and body of a sent mail. The rows replace one field of the header or add one in
    // front of it.
    const std::string head = sent.substr(0, sent.find("\r\n\r\n") + 2);
    // Replaces one text in the header. If the text is absent, find returns npos, and
    // std::string::replace throws out_of_range, which the test reports as a failure.
    auto replaced = [&head](const std::string& from, const std::string& to) {
        std::string out = head;
        return out.replace(out.find(from), from.size(), to);
    };
    const std::string body = sent.substr(sent.find("\r\n\r\n") + 4);
    // Seven levels of multipart/mixed around the text part.
    std::string nested = "Content-Type: text/plain\r\n\r\n" + text;
    // Wraps the text part in seven multipart/mixed levels with boundaries b0 to b6, innermost
    // first, each holding the previous level as its only part. The reader refuses anything nested
    // more than 4 levels deep.
    for (int i = 0; i < 7; ++i) {
        const std::string b = "b" + std::to_string(i);
        nested = "Content-Type: multipart/mixed; boundary=" + b + "\r\n\r\n--" + b + "\r\n" + nested + "\r\n--" + b +
                 "--\r\n";
    }
    // Each row is a mail and a fragment of the message it must be refused with. The "too large"
    // row is kMaxMailBytes of body plus the header, so it is over the limit by the header's
    // length.
    const struct {
        const char* what;
        std::string mail;
        std::string expected;  // part of the error
    } cases[] = {
        {"an HTML body of the request's text, whose lines run together as a mail program shows them",
         replaced("text/plain", "text/html") + "\r\n" + body, "line 1: the 授权产品 【 line does not end in 】"},
        {"an image", replaced("text/plain", "image/png") + "\r\n" + body, "the mail's content is image/png"},
        {"an unknown charset", replaced("charset=UTF-8", "charset=koi8-r") + "\r\n" + body, "(koi8-r)"},
        {"UTF-8 declared, GBK sent", head + "\r\n" + FromBase64(request_mail_fixtures::kGbkBase64),
         "the mail's body, line 1: not UTF-8 at byte offset 0: CA is cut short (CA begins a character of 2 bytes), in "
         "a text that declares UTF-8; it reads as GBK, which the sender's mail program did not declare"},
        {"UTF-8 declared, past U+10FFFF sent", head + "\r\nline 1\r\nEx\xf4\x90\x80\x80\r\n",
         "the mail's body, line 2: not UTF-8 at byte offset 10: F4 90 80 80 encodes U+110000, past U+10FFFF"},
        // Fields that a mail has at most once: which of two is meant would be a guess.
        {"two Reply-To fields", "Reply-To: other@x.test\r\n" + head + "\r\n" + body,
         "two Reply-To fields in one header, where a mail has at most one"},
        {"two Content-Type fields", "Content-Type: text/html\r\n" + head + "\r\n" + body, "two Content-Type fields"},
        {"two Content-Transfer-Encoding fields", "Content-Transfer-Encoding: base64\r\n" + head + "\r\n" + body,
         "two Content-Transfer-Encoding fields"},
        {"two Content-Type fields in the text part",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n"
         "Content-Type: text/plain; charset=GBK\r\n\r\n" +
             text + "\r\n--b--\r\n",
         "two Content-Type fields"},
        // What the mail declares is shown with its control characters escaped.
        {"an escape in the Content-Type", replaced("text/plain", "text/\x1b[2Jhtml\x07") + "\r\n" + body,
         "the mail's content is text/\\x1B[2jhtml\\x07, not"},
        {"an escape in the charset", replaced("charset=UTF-8", "charset=\"x\x1b[2J\"") + "\r\n" + body, "(x\\x1B[2J)"},
        {"an escape in the transfer encoding", replaced("8bit", "x\x1b[2J\x07") + "\r\n" + body,
         "transfer encoding x\\x1B[2j\\x07 is none"},
        {"GB18030 declared, a byte of no character",
         replaced("charset=UTF-8", "charset=GB18030") + "\r\n\xCA\xDA\xFF\xFF", "(GB18030)"},
        {"base64 declared, something else sent",
         replaced("Content-Transfer-Encoding: 8bit", "Content-Transfer-Encoding: base64") + "\r\n" + body,
         "not the base64"},
        {"an unknown transfer encoding", replaced("8bit", "x-uuencode") + "\r\n" + body,
         "transfer encoding x-uuencode"},
        {"a header line that is no field", "Subject: x\r\nthis is no field\r\n\r\nbody",
         "line 2: neither a header field"},
        {"multipart without a text part",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: image/png\r\n\r\nxx\r\n--b--\r\n",
         "a mail without a text part (text/plain or text/html)"},
        {"multipart nested too deep", nested, "nested more than 4 levels deep"},
        {"a multipart body without boundary", "Content-Type: multipart/mixed\r\n\r\nx", "without a usable boundary"},
        {"the request's text is wrong inside a good mail", head + "\r\nHello\r\n",
         "the mail's body, line 1: not a licence request"},
        {"too large", head + "\r\n" + std::string(kMaxMailBytes, 'x'), "larger than"},
    };
    for (const auto& c : cases) {
        ReadRequestInput input;
        wxString problem;
        // The test only requires the fragment to occur somewhere in the message, so a row fixes
        // the reason but not its wording around it.
        EXPECT_FALSE(ReadRequestBytes(c.mail, input, problem)) << c.what;
        EXPECT_NE(problem.utf8_string().find(c.expected), std::string::npos)
            << c.what << "\nexpected: " << c.expected << "\nactual: " << problem;
    }
}

// A folded Reply-To is unfolded as RFC 5322 says (the line break goes, the blank stays, and in a
// structured field a run of blanks outside quotes is one space): the form file's reply-to, which
// request --form takes, and the JSON's.
TEST(ReadRequest, AFoldedReplyToIsKeptUnfolded)
{
    std::string error;
    const std::string text = Compose({"--licensee=L", "--reseller=R", "--product-version=V"}, 0, error);
    ASSERT_EQ(error, "");
    const struct {
        const char* field;
        const char* address;
    } cases[] = {
        {"Reply-To: \"Long Name\"\r\n\t<a@b.test>", "\"Long Name\" <a@b.test>"},
        {"Reply-To:\r\n \"Long  Name\" \t\r\n  <a@b.test> ", "\"Long  Name\" <a@b.test>"},
        {"reply-to: =?UTF-8?B?5L6L?=\r\n <a@b.test>", "\xe4\xbe\x8b <a@b.test>"},
    };
    for (const auto& c : cases) {
        // A minimal mail: a subject, the folded Reply-To of the row, a plain text content type and
        // the request text.
        const std::string mail =
            std::string("Subject: x\r\n") + c.field + "\r\nContent-Type: text/plain\r\n\r\n" + text;
        ReadRequestInput input;
        wxString problem;
        ASSERT_TRUE(ReadRequestBytes(mail, input, problem)) << c.field << ": " << problem;
        // The JSON member the address must appear as. Each '"' of the address is escaped as \",
        // and the closing quote is added below.
        std::string json = "\"reply-to\": \"";
        for (const char* p = c.address; *p != '\0'; ++p)
            json += *p == '"' ? std::string("\\\"") : std::string(1, *p);
        EXPECT_NE(FormatRequestJson(input).find(json + "\""), std::string::npos) << FormatRequestJson(input);
        // The unfolded address must also reach the form file and come back through `request
        // --form` as the command's reply address, so both outputs are checked.
        g_formFile = FormatRequestForm(input);
        RequestCommand command;
        ASSERT_TRUE(ParseRequestCommand({"--form", "read.txt"}, command, problem, ReadFormFixture)) << problem;
        EXPECT_EQ(command.m_input.m_replyAddress.utf8_string(), c.address) << g_formFile;
    }
}

// --json, whole: what a script reads. Counts as numbers, absent ones null, the features a list
// of both names, the date in UTC beside its text, where the request was found and what was
// mended; every string escaped. On one line, the same members.
TEST(ReadRequest, JsonIsWhatAScriptReads)
{
    std::string error;
    // The pure printer count is written as 0012 and must come out as the number 12. The machine
    // code is a well-formed one, so its decoded fields appear in the JSON.
    const std::string text = Compose({"--licensee=Quote \" and \\ back", "--reseller=R", "--product-version=V",
                                      "--pure-printers=0012", "--features=Swipe print,OCR resolve", "--safe-copy=2",
                                      "--machine-code=MTc4QkZCRkYwMEIwMEYyMXxTTi0xfDAyRkMwMDAwMDAwMQ=="},
                                     0, error);
    ASSERT_EQ(error, "");
    const std::string mail =
        "From: someone@example.test\r\nReply-To: b@x.test\r\nDate: Thu, 17 Dec 2026 02:00:00 +0800 (CST)\r\n"
        "Message-ID: <1@x.test>\r\nSubject: =?utf-8?q?line=0Abreak_=22?=\r\nContent-Type: text/plain; "
        "charset=UTF-8\r\n\r\nPlease handle this one.\r\n" +
        arrival_shapes::Crlf(arrival_shapes::EachLine(text, [](const std::string& l) { return "> " + l; })) + "\r\n";
    ReadRequestInput input;
    wxString problem;
    ASSERT_TRUE(ReadRequestBytes(mail, input, problem)) << problem;
    // A file name and position 0. The expected JSON shows position 0 as null; the bare case below
    // gives position 3 and an empty name, which comes out as a null file.
    const std::string json = FormatRequestJson(input, {std::string("in/req.eml"), 0});
    const std::string expected =
        "{\n  \"format\": 1,\n  \"file\": \"in/req.eml\",\n  \"position\": null,\n  \"product\": \"tolvarin\",\n"
        "  \"licensee\": \"Quote \\\" and \\\\ back\",\n  \"reseller\": \"R\",\n  \"product-version\": \"V\",\n"
        "  \"panels\": null,\n  \"offline-panels\": null,\n  \"pure-printers\": 12,\n  \"live-hp\": null,\n"
        "  \"sharp\": null,\n  \"kyocera\": null,\n  \"toshiba\": null,\n  \"km\": null,\n  \"lexmark\": null,\n"
        "  \"complex-hp\": null,\n  \"xerox\": null,\n  \"riso\": null,\n  \"aurora\": null,\n"
        "  \"card-readers\": null,\n  \"node-servers\": 1,\n  \"remote-nodes\": null,\n"
        "  \"features\": [{\"zh\": \"\xe5\x88\xb7\xe5\x8d\xa1\xe6\x89\x93\xe5\x8d\xb0\", \"en\": \"Swipe print\"}, "
        "{\"zh\": \"OCR\xe8\xa7\xa3\xe6\x9e\x90\", \"en\": \"OCR resolve\"}],\n"
        "  \"safe-copy\": 2,\n  \"copy-snapshot\": null,\n  \"licence-type\": \"trial\",\n"
        "  \"machine-code\": {\"code\": \"MTc4QkZCRkYwMEIwMEYyMXxTTi0xfDAyRkMwMDAwMDAwMQ==\", \"well-formed\": true, "
        "\"processor-field\": \"178BFBFF00B00F21\", \"edx\": \"178BFBFF\", \"eax\": \"00B00F21\", \"family\": 26, "
        "\"model\": 2, \"stepping\": 1, \"serial\": \"SN-1\", \"adapters\": [\"02-FC-00-00-00-01\"]},\n"
        "  \"reply-to\": \"b@x.test\",\n  \"date\": \"2026-12-16T18:00:00Z\",\n"
        "  \"date-header\": \"Thu, 17 Dec 2026 02:00:00 +0800 (CST)\",\n  \"message-id\": \"<1@x.test>\",\n"
        "  \"subject\": \"line\\u000abreak \\\"\",\n"
        "  \"found\": {\"part\": \"1\", \"content-type\": \"text/plain\", \"attached\": false, \"first-line\": 2, "
        "\"last-line\": 13},\n  \"repairs\": [\"quoted\"]\n}\n";
    EXPECT_EQ(json, expected);
    // The one-line form is the same members: each ",\n  " becomes ", ", "\n}" becomes "}", and the
    // leading "{\n  " (four characters) becomes "{". The LF after the closing brace stays.
    const std::string line = FormatRequestJson(input, {std::string("in/req.eml"), 0}, true);
    EXPECT_EQ(
        line,
        arrival_shapes::ReplaceAll(arrival_shapes::ReplaceAll(expected, ",\n  ", ", "), "\n}", "}").replace(0, 4, "{"));

    // A bare text: no mail's members, no part; standard input and a position in an mbox.
    ReadRequestInput bare;
    // A text without a mail: the mail's members are null and there is no part. Its machine code
    // "abc" does not decode, so only the code and well-formed:false appear.
    ASSERT_TRUE(ReadRequestBytes(
        Compose({"--licensee=L", "--reseller=R", "--product-version=V", "--machine-code=abc"}, 0, error), bare,
        problem));
    const std::string bareJson = FormatRequestJson(bare, {std::string(), 3}, true);
    for (const char* part :
         {"{\"format\": 1, \"file\": null, \"position\": 3, ",
          "\"machine-code\": {\"code\": \"abc\", \"well-formed\": false}",
          "\"reply-to\": null, \"date\": null, \"date-header\": null, \"message-id\": null, \"subject\": null, "
          "\"found\": {\"part\": null, \"content-type\": null, \"attached\": false, \"first-line\": 1, "
          "\"last-line\": 11}, \"repairs\": []}\n"})
        EXPECT_NE(bareJson.find(part), std::string::npos) << part << "\nin\n" << bareJson;
}

// An mbox taken apart as mail programs write one (RFC 4155): each mail without its From_ line and
// the empty line before the next, ">From " unquoted once, line ends as they are.
TEST(ReadRequest, MboxMailsApart)
{
    // Three mails, the second with CRLF ends. Mail lines are numbered from 1 and are those of the
    // From_ lines: 1, then 9 after the first mail's seven lines and its blank line, then 14.
    const std::string mbox =
        "From a@x.test Thu Dec 17 12:00:00 2026\nSubject: one\n\nbody\n>From the start\n>>From twice\n"
        "From within a paragraph stays\n\nFrom b@x.test Thu Dec 17 12:01:00 2026\r\nSubject: two\r\n\r\n"
        "crlf\r\n\r\nFrom c@x.test Thu Dec 17 12:02:00 2026\nSubject: three\n\nlast";
    // Each mail loses its From_ line and the blank line before the next one. ">From " loses one
    // ">" and ">>From " keeps one. A "From" line that does not follow a blank line stays in the
    // mail. CRLF ends are kept as they are.
    const std::vector<MailboxMail> mails = SplitMbox(mbox);
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].m_line, 1u);
    EXPECT_EQ(mails[0].m_bytes, "Subject: one\n\nbody\nFrom the start\n>From twice\nFrom within a paragraph stays\n");
    EXPECT_EQ(mails[1].m_line, 9u);
    EXPECT_EQ(mails[1].m_bytes, "Subject: two\r\n\r\ncrlf\r\n");
    EXPECT_EQ(mails[2].m_line, 14u);
    EXPECT_EQ(mails[2].m_bytes, "Subject: three\n\nlast");
    EXPECT_TRUE(LooksLikeMbox(mbox));
    // A text that does not begin with a From_ line is no mbox, even when a later line begins with
    // "From".
    EXPECT_FALSE(LooksLikeMbox("Subject: x\n\nFrom a@x.test"));
    EXPECT_TRUE(SplitMbox("").empty());
}

// Date fields as mail programs write them, in UTC.
TEST(ReadRequest, MailDatesInUtc)
{
    // Each row holds a date and its UTC form, or null when it is not a date. Examples: 12:00 at
    // +0800 is 04:00Z, 12:00 at -0130 is 13:30Z, EST adds five hours, and two-digit years 26 and
    // 99 read as 2026 and 1999. Refused: 29 Feb 2026 (no leap year), 31 Apr, hour 24, no zone,
    // "+08", ISO text, empty.
    const struct {
        const char* date;
        const char* utc;  // null: not a date
    } cases[] = {
        {"Thu, 17 Dec 2026 12:00:00 +0800", "2026-12-17T04:00:00Z"},
        {"17 Dec 2026 12:00 -0130", "2026-12-17T13:30:00Z"},
        {"Thu, 1 Jan 2026 03:04:05 +0800 (CST)", "2025-12-31T19:04:05Z"},
        {"thu, 31 DEC 26 23:59:59 GMT", "2026-12-31T23:59:59Z"},
        {"Sat, 29 Feb 2020 10:00:00 EST", "2020-02-29T15:00:00Z"},
        {"Mon, 1 Mar 99 00:00:00 -0000", "1999-03-01T00:00:00Z"},
        {"Fri, 18 Dec 2026 09:30:00 Z", "2026-12-18T09:30:00Z"},
        {"Tue, 29 Feb 2026 10:00:00 +0000", nullptr},
        {"31 Apr 2026 10:00:00 +0000", nullptr},
        {"17 Dec 2026 24:00:00 +0000", nullptr},
        {"17 Dec 2026 12:00:00", nullptr},
        {"17 Dec 2026 12:00:00 +08", nullptr},
        {"2026-12-17T04:00:00Z", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string utc;
        const bool read = MailDateToUtc(c.date, utc);
        // The return value must say whether a date was read. The UTC text is compared only when
        // both sides expect one.
        EXPECT_EQ(read, c.utc != nullptr) << c.date << " -> " << utc;
        if (read && c.utc != nullptr) {
            EXPECT_EQ(utc, c.utc) << c.date;
        }
    }
}

TEST(ReadRequest, TheSystemsChineseCharsets)
{
    std::string utf8;
    ASSERT_TRUE(DecodeChineseCharset(ChineseCharset::Gbk, "\xCA\xBE\xC0\xFD", utf8));
    EXPECT_EQ(utf8, "\xe7\xa4\xba\xe4\xbe\x8b");  // 示例
    // Without a GB18030 table the rest of the test is skipped; the GBK check above runs
    // everywhere.
    if (!DecodeChineseCharset(ChineseCharset::Gb18030, "\x94\x39\xFC\x36", utf8))
        GTEST_SKIP() << "this system has no GB18030 table (Wine before its code page 54936)";
    EXPECT_EQ(utf8, "\xf0\x9f\x98\x80");  // U+1F600, four bytes in GB18030
    // A lone lead byte is a cut-off character, and a lead byte followed by 0xFF has no character.
    // Both must fail rather than yield a replacement.
    EXPECT_FALSE(DecodeChineseCharset(ChineseCharset::Gb18030, "\xCA", utf8)) << "a character cut off";
    EXPECT_FALSE(DecodeChineseCharset(ChineseCharset::Gbk, "\xCA\xFF", utf8)) << "no character";

    // 81 30 81 30 is U+0080, a C1 control character, which no request holds.
    ASSERT_TRUE(DecodeChineseCharset(ChineseCharset::Gb18030, "\x81\x30\x81\x30", utf8));
    ASSERT_EQ(utf8, "\xc2\x80");
    std::string text = FromBase64(request_mail_fixtures::kGb18030Base64);
    ASSERT_NE(text.find("Smile"), std::string::npos);
    const std::string mail = "Content-Type: text/plain; charset=GB18030\r\n\r\n" +
                             text.replace(text.find("Smile"), 5, "Smi\x81\x30\x81\x30le");
    ReadRequestInput input;
    wxString problem;
    EXPECT_FALSE(ReadRequestBytes(mail, input, problem));
    EXPECT_EQ(problem, "the mail's body, line 3: a control character (U+0080); no field of the window holds one");
}

// What the C library's locale decides (iswspace takes U+3000 under C.UTF-8 and not under C,
// towlower makes "k" of the Kelvin sign) decides nothing here: under every locale the same.
TEST(ReadRequest, TheSameUnderEveryLocale)
{
    // The current LC_CTYPE is saved so that it can be restored after the loop, since the other
    // tests run in the same process.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    int locales = 0;
    // Locales the system does not have are skipped. The count checked at the end makes sure at
    // least one was tried.
    for (const char* locale : {"C", "C.UTF-8", ".UTF-8"}) {
        if (std::setlocale(LC_CTYPE, locale) == nullptr)
            continue;
        ++locales;
        std::string error;
        const std::string text =
            Compose({"--licensee=L", "--reseller=R", "--product-version=V", "--product=TOLVARIN"}, 0, error);
        ASSERT_EQ(error, "") << locale;
        std::string readError;
        // Lines of an ideographic space around it are blank.
        EXPECT_EQ(ComposeReadBack("\xe3\x80\x80\n" + text + "\n\xe3\x80\x80\n", 0, readError), text) << locale;
        EXPECT_EQ(readError, "") << locale;
        // Options whose values differ from the form's names in one non-ASCII character must be
        // refused under every locale, so a locale's case mapping cannot make them match.
        for (const char* option : {"--licence-type=TR\xc4\xb0"
                                   "AL",
                                   "--features=Quic\xe2\x84\xaa scan"}) {
            error.clear();
            Compose({"--licensee=L", "--reseller=R", "--product-version=V", option}, 0, error);
            EXPECT_NE(error, "") << locale << ": " << option << " is no name of the form's";
        }
    }
    // The saved locale is restored after all locales have been tried.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_GE(locales, 1);
}

}  // namespace
