// The command line of `machine-code request` and its form file, without running the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/form_file.h"
#include "cli/qr_code.h"
#include "cli/relay_report.h"
#include "cli/request_options.h"
#include "text/text_catalogue.h"

namespace {

// ReadFixture returns these bytes as the form file. Each test sets the global before parsing, and
// WhatItRefuses sets it again for every case.
std::string g_formFile;

// Passed to ParseRequestCommand as its file reader. It ignores the name, fills the bytes from
// g_formFile and reports success, so no file is touched and the error text is left unset.
bool ReadFixture(const wxString&, std::string& bytes, std::string&)
{
    bytes = g_formFile;
    return true;
}

// Builds an argument list as the program would receive it, converting each text from UTF-8 to
// wxString.
std::vector<wxString> Arguments(std::initializer_list<const char*> texts)
{
    std::vector<wxString> out;
    for (const char* text : texts)
        out.push_back(wxString::FromUTF8(text));
    return out;
}

TEST(ParseRequestCommand, ANewWindowsFormChangedByTheOptions)
{
    RequestCommand refused;
    wxString error;
    // The feature list mixes a known name with a UTF-8 name that matches no feature, so the parse
    // must fail. ASSERT stops the test if it succeeds.
    ASSERT_TRUE(
        ParseRequestCommand(Arguments({"--licensee", "L", "--reseller=R", "--sharp=", "--panels", "007", "--features",
                                       "Swipe print; \xe5\x88\xb7\xe5\x8d\xa1\xe5\x99\xa8\xe6\x95\xb0\xe9\x87\x8f"}),
                            refused, error, ReadFixture) == false);
    EXPECT_TRUE(error.Contains("no feature is named")) << error;

    RequestCommand command;

    // Feature names match without regard to case and may be separated by commas or semicolons,
    // both of which appear in this list.
    ASSERT_TRUE(ParseRequestCommand(
        Arguments({"--licensee", "L", "--reseller=R", "--panels", "007", "--product", "MESKARON", "--features",
                   "swipe PRINT, \xe5\x88\xb7\xe5\x8d\xa1\xe6\x89\x93\xe5\x8d\xb0;ocr resolve",
                   "--licence-type=standard", "--qr", "--output", "f.txt"}),
        command, error, ReadFixture))
        << error;
    const RequestInput& input = command.m_input;
    EXPECT_EQ(input.m_form.userName, "L");
    EXPECT_EQ(input.m_form.reseller, "R");
    // Panels stay text, so the leading zeros of "007" are kept.
    EXPECT_EQ(input.m_form.panels, "007");
    EXPECT_EQ(input.m_form.nodeServers, "1") << "a new window's value";
    // The product and licence type are stored as indexes: the named product and "standard" both
    // read as 1 here.
    EXPECT_EQ(input.m_form.product, 1);
    EXPECT_EQ(input.m_form.licenceType, 1);
    EXPECT_TRUE(command.m_qr);
    EXPECT_EQ(*command.m_outputFile, "f.txt");
    // Neither --send nor --lang was given, so sending stays off and no language is chosen.
    EXPECT_FALSE(command.m_send);
    EXPECT_FALSE(command.m_language.has_value());
    // Counts the selected features by adding each bool as 0 or 1.
    int checked = 0;
    for (bool on : input.m_features)
        checked += on;
    EXPECT_EQ(checked, 2) << "Swipe print twice, by both names, and OCR resolve";
}

TEST(ParseRequestCommand, TheFormFileFirstTheCommandLineWins)
{
    // The file starts with a byte order mark and has CRLF endings, a comment and a blank line. The
    // quotes keep the licensee's surrounding spaces.
    g_formFile =
        "\xEF\xBB\xBF# a request\r\nlicensee = \"  Spaced Co  \"\r\nreseller = From File\r\n\r\n"
        "features = defaults\r\nsafe-copy = 3\r\n";
    RequestCommand command;
    wxString error;
    // --reseller comes before --form on the line and still wins, so the file is applied first and
    // the command line over it, whatever their order.
    ASSERT_TRUE(ParseRequestCommand(Arguments({"--reseller", "From Options", "--form", "request.txt", "--lang", "en"}),
                                    command, error, ReadFixture))
        << error;
    EXPECT_EQ(command.m_input.m_form.userName, "  Spaced Co  ");
    EXPECT_EQ(command.m_input.m_form.reseller, "From Options");
    // A key set only in the file keeps the file's value.
    EXPECT_EQ(command.m_input.m_safeCopy, "3");
    // "en" maps to language 1, the index the English catalogue below is built with.
    EXPECT_EQ(*command.m_language, 1);

    const TextCatalogue english(1);
    // "defaults" expands to the default features. The safe-copy count is written into its
    // feature's text, giving "Safe copy3.", and the machine code passes through unchanged.
    const RequestForm form = BuildRequestForm(command.m_input, english, "CODE");
    EXPECT_EQ(
        form.features,
        "Swipe print;Roaming print;Split report;Quota manager;Device monitor;Unified driver;Quick scan;Safe copy3.;");
    EXPECT_EQ(form.machineCode, "CODE");
}

TEST(ParseRequestCommand, WhatItRefuses)
{
    // Each case gives the arguments, the form file and the start of the expected error. The
    // offsets count bytes from the start of the file. "licensee = " is 11 bytes, so the FF is at
    // 11. In the surrogate case, the 3-byte mark, "# c\n" and "reseller = R\n" make 20, and
    // "licensee = Ex" brings it to 33. In the GBK case, a valid two-byte sequence at 24 puts the
    // fault at 26.
    const struct {
        const char* what;
        std::vector<wxString> arguments;
        std::string formFile;
        const char* error;
    } cases[] = {
        {"not an option", Arguments({"licensee"}), "", "unexpected argument \"licensee\""},
        {"a flag with a value", Arguments({"--qr=yes"}), "", "--qr takes no value"},
        {"digits only", Arguments({"--riso", "3 "}), "", "--riso takes a number of digits only"},
        {"licence type", Arguments({"--licence-type", "forever"}), "", "--licence-type takes trial or standard"},
        {"empty output name", Arguments({"--output="}), "", "--output needs a file name"},
        {"a form line without =", Arguments({"--form", "f"}), "licensee L\n", "\"f\", line 1: no \"=\""},
        {"a form key that is no option", Arguments({"--form", "f"}), "\n# c\nsend = yes\n",
         "\"f\", line 3: unknown key \"send\""},
        {"an unclosed quote", Arguments({"--form", "f"}), "licensee = \"L\n",
         "\"f\", line 1: the quoted value has no closing"},
        // Strictly UTF-8, with the line and the byte offset in the file (a byte order mark counts).
        {"not UTF-8", Arguments({"--form", "f"}), "licensee = \xff\n",
         "\"f\", line 1: not UTF-8 at byte offset 11: FF begins no UTF-8 character"},
        {"a surrogate", Arguments({"--form", "f"}),
         "\xef\xbb\xbf# c\nreseller = R\nlicensee = Ex\xed\xa0\x80"
         "ample\n",
         "\"f\", line 3: not UTF-8 at byte offset 33: ED A0 80 encodes a UTF-16 surrogate (U+D800)"},
        {"past U+10FFFF", Arguments({"--form", "f"}), "licensee = \"\xf4\x90\x80\x80\"\n",
         "\"f\", line 1: not UTF-8 at byte offset 12: F4 90 80 80 encodes U+110000, past U+10FFFF"},
        {"an overlong \"/\"", Arguments({"--form", "f"}),
         "product-version = V3\xe0\x80\xaf"
         "0\n",
         "\"f\", line 1: not UTF-8 at byte offset 20: E0 80 AF is an overlong form of U+002F"},
        {"GBK, as an older Notepad saves it", Arguments({"--form", "f"}),
         "reseller = R\nlicensee = \xca\xbe\xc0\xfd\xb9\xab\xcb\xbe\n",
         "\"f\", line 2: not UTF-8 at byte offset 26: C0 is cut short (C0 begins a character of 2 bytes); the file "
         "reads as GBK text (as older Notepads save Chinese text): save it as UTF-8"},
        {"a bad value in the file", Arguments({"--form", "f"}), "sharp = many\n", "--sharp takes a number"},
        // Blanks around a key and its value, tabs included, are layout; inside them no control
        // character is taken.
        {"a tab inside a value", Arguments({"--form", "f"}), "licensee\t=\tL\nreseller = R\tS\n",
         "\"f\", line 2: a control character (U+0009)"},
        {"DEL in a key", Arguments({"--form", "f"}), "lic\x7f = L\n", "\"f\", line 1: a control character (U+007F)"},
        {"a file name with an escape, shown escaped", Arguments({"--form", "f\x1b"}), "x\n", "\"f\\x1B\", line 1"},
        {"a CR in a value", Arguments({"--licensee", "a\rb"}), "", "--licensee: a control character (U+000D)"},
    };
    for (const auto& c : cases) {
        // ReadFixture reads the global, so it is set for each case. Cases without --form never
        // read it.
        g_formFile = c.formFile;
        RequestCommand command;
        wxString error;
        EXPECT_FALSE(ParseRequestCommand(c.arguments, command, error, ReadFixture)) << c.what;
        // Only the start is compared, so longer messages, such as the one with the GBK advice,
        // still match.
        EXPECT_TRUE(error.StartsWith(c.error)) << c.what << ": " << error;
    }
    // A surrogate is UTF-8 made wrongly, not GBK, though GBK reads these bytes too.
    g_formFile =
        "licensee = Ex\xed\xa0\x80"
        "ample\n";
    RequestCommand command;
    wxString error;
    // Without a byte order mark or other lines, the same surrogate bytes must still be reported as
    // a surrogate, with no GBK hint.
    EXPECT_FALSE(ParseRequestCommand(Arguments({"--form", "f"}), command, error, ReadFixture));
    EXPECT_EQ(error.Find("GBK"), wxNOT_FOUND) << error;
}

// Counts past the signed 32-bit range, which the window reads as 0, are named.
TEST(FindCountOutOfRange, TheLargestCountAndPastIt)
{
    // Empty is not out of range. Leading zeros do not count, so 21 digits ending in 2147483647 is
    // still the largest value, and one more is out of range.
    const struct {
        const char* value;
        bool outOfRange;
    } cases[] = {{"", false},
                 {"0", false},
                 {"2147483647", false},
                 {"000000000002147483647", false},
                 {"2147483648", true},
                 {"10000000000", true},
                 {"99999999999999999999999", true}};
    for (const auto& c : cases) {
        RequestInput input;
        input.m_form.kyocera = c.value;
        wxString error;
        EXPECT_EQ(FindCountOutOfRange(input, error), c.outOfRange) << c.value << ": " << error;
        // The out-of-range error starts with the option's name and the quoted value.
        if (c.outOfRange) {
            EXPECT_TRUE(error.StartsWith("--kyocera: \"")) << error;
        }
    }
    RequestInput copies;
    // 2^32 is past the range for the copy snapshot too, and the error names that option.
    copies.m_copySnapshot = "4294967296";
    wxString error;
    EXPECT_TRUE(FindCountOutOfRange(copies, error));
    EXPECT_TRUE(error.StartsWith("--copy-snapshot: ")) << error;
}

// The refusals of the large mail hosts get a line on what their administrator must do; a refusal
// that a right password fixes gets none.
TEST(AdviseOnRefusal, TheLargeMailHostsRefusals)
{
    // Advice is expected only when the reply's wording matches one of the two large hosts'
    // refusals, so the same codes with other text give none.
    const struct {
        int code;
        std::vector<std::string> lines;
        const char* advice;  // the start of the line; "" for none
    } cases[] = {
        {535,
         {"5.7.139 Authentication unsuccessful, basic authentication is disabled. [AM0PR01CA0001.eurprd01.prod]"},
         "This is Microsoft 365"},
        {535,
         {"5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for the Tenant."},
         "This is Microsoft 365"},
        {550, {"5.7.30 Basic authentication is not supported for Client Submission."}, "This is Microsoft 365"},
        {534,
         {"5.7.9 Application-specific password required. For more information, go to",
          "5.7.9  https://support.google.com/mail/?p=InvalidSecondFactor"},
         "This is Google"},
        {535,
         {"5.7.8 Username and Password not accepted. For more information, go to",
          "5.7.8  https://support.google.com/mail/?p=BadCredentials"},
         "This is Google"},
        // Any other relay's wrong password, and the same codes in other words.
        {535, {"5.7.8 Authentication credentials invalid"}, ""},
        {550, {"5.7.1 Relaying denied"}, ""},
        {454, {"4.7.0 Temporary authentication failure"}, ""},
    };
    for (const auto& c : cases) {
        SessionOutcome outcome;
        outcome.step = SessionStep::Login;
        outcome.reason = "LOGIN: credentials refused";
        outcome.hasReply = true;
        outcome.reply.code = c.code;
        outcome.reply.lines = c.lines;
        const std::string advice = AdviseOnRefusal(outcome);
        const std::string expected = c.advice;
        // Only the advice's prefix is compared, so an empty expectation matches anything here. The
        // else branch then requires an empty result.
        EXPECT_EQ(advice.substr(0, expected.size()), expected) << c.lines[0] << "\ngave: " << advice;
        if (!expected.empty()) {
            // Advice ends with the pointer to the relays document and holds exactly one newline,
            // as its last character.
            EXPECT_NE(advice.find("(docs/relays.md, \"Relays that work\").\n"), std::string::npos) << advice;
            EXPECT_EQ(advice.find('\n'), advice.size() - 1) << "one line: " << advice;
        } else {
            EXPECT_EQ(advice, "");
        }
    }
    // A successful outcome gets no advice, even with no reply set.
    SessionOutcome succeeded;
    succeeded.succeeded = true;
    EXPECT_EQ(AdviseOnRefusal(succeeded), "");
}

TEST(DrawQrCode, HalfBlocksInBlackAndWhiteWithAQuietZone)
{
    std::string drawing;
    int columns = 0;
    // The short text fits in QR version 1.
    ASSERT_TRUE(DrawQrCode("hello", drawing, columns));
    // Version 1: 21 modules, two light ones of quiet zone on each side; two rows per line.
    EXPECT_EQ(columns, 25);
    std::vector<std::string> lines;
    for (size_t at = 0; at < drawing.size();) {
        const size_t end = drawing.find('\n', at);
        lines.push_back(drawing.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 13u);
    for (const std::string& line : lines) {
        // Each line opens with the SGR sequence for a black background and bright white foreground
        // and closes with a reset.
        EXPECT_EQ(line.substr(0, 8), "\x1b[40;97m");
        EXPECT_EQ(line.substr(line.size() - 4), "\x1b[0m");
    }
    // The top of the quiet zone: two light rows, every cell a full block.
    std::string full;
    // Each column is the three UTF-8 bytes of the full block.
    for (int i = 0; i < 25; ++i)
        full += "\xE2\x96\x88";
    EXPECT_EQ(lines[0], "\x1b[40;97m" + full + "\x1b[0m");
    // 3000 bytes exceed what a single QR code holds, so the drawing fails rather than splitting
    // the text.
    EXPECT_FALSE(DrawQrCode(std::string(3000, 'x'), drawing, columns)) << "more than one code holds";
}

// The relay chooses the bytes of its replies: a terminal control sequence in one is shown, not
// obeyed. The lines of a reply keep their codes and separators, under one step column.
TEST(RelayReport, EventsAsTimedLinesWithTheRelaysBytesEscaped)
{
    SessionEvent reply;
    reply.step = SessionStep::Ehlo;
    reply.kind = SessionEvent::Kind::Received;
    reply.reply.code = 250;
    // The first line holds an escape and a BEL, which the report must show as \x1B and \x07.
    reply.reply.lines = {"relay.test \x1b]0;owned\x07", "AUTH LOGIN"};
    // Every reply line but the last joins its code with '-', and the last with a space.
    // Continuation lines are indented to the step column, leaving the time and step blank.
    EXPECT_EQ(FormatSessionEvent(reply, std::chrono::milliseconds(12)),
              "    12 ms  EHLO      < 250-relay.test \\x1B]0;owned\\x07\n"
              "                     < 250 AUTH LOGIN\n");

    SessionOutcome refused;
    refused.step = SessionStep::Login;
    refused.reason = "LOGIN: credentials refused";
    refused.hasReply = true;
    refused.reply.code = 535;
    refused.reply.lines = {"5.7.8 Authentication", "credentials invalid"};
    // The reply's lines are joined with spaces after the code, and the reason comes before the
    // reply.
    EXPECT_EQ(DescribeSendButton(refused),
              "\"Send\" disabled: the login failed: LOGIN: credentials refused; the relay's reply: 535 5.7.8 "
              "Authentication credentials invalid\n");
    SessionOutcome accepted;
    accepted.succeeded = true;
    EXPECT_EQ(DescribeSendButton(accepted), "\"Send\" enabled: the relay accepted the login.\n");
}

}  // namespace
