// "Send" and "Copy to clipboard", end to end, against a real relay on loopback.
#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/utils.h>

#ifdef __WXMSW__
// winsock2.h first: windows.h alone brings the old winsock.h, which Poco's headers (through
// mail/request_message.h) cannot follow.
#include <winsock2.h>
#include <windows.h>
#endif

#include "common/wx_utf16.h"
#include "gui/gui_support.h"
#include "mail/request_message.h"
#include "support/scripted_relay.h"
#include "support/smtp_server_process.h"
#include "platform/desktop.h"
#include "text/text_catalogue.h"

namespace {

constexpr const char* kRelayUser = "licensing@test.invalid";  // the test settings' licensing mailbox
constexpr const char* kRelayPassword = "gui-test-password";

// The relay of the test settings: aiosmtpd on 127.0.0.1 at the test port.
struct TestRelay : SmtpServerProcess {
    explicit TestRelay(bool refuseMessages = false)
        : SmtpServerProcess(kRelayUser, kRelayPassword, MCT_TEST_SMTP_PORT, refuseMessages)
    {}
};

std::string Body(const std::string& mail)
{
    const size_t end = mail.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : mail.substr(end + 4);
}

// A header's value as it stands in the mail, folded lines included.
std::string Header(const std::string& mail, const std::string& name)
{
    const std::string headers = mail.substr(0, mail.find("\r\n\r\n"));
    const std::string key = "\r\n" + name + ": ";
    const size_t at = ("\r\n" + headers).find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size() - 2;
    size_t end = headers.find("\r\n", start);
    while (end != std::string::npos && end + 2 < headers.size() &&
           (headers[end + 2] == ' ' || headers[end + 2] == '\t'))
        end = headers.find("\r\n", end + 2);
    return headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string WithCrlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class ActionsTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // wxSetEnv: on Windows the C library's copy of the environment must change too.
        wxSetEnv("MACHINE_CODE_TOOL_SMTP_PASSWORD", kRelayPassword);
        m_texts = std::make_unique<TextCatalogue>(GetParam());
    }
    void TearDown() override { CloseAllFrames(); }

    MyFrame* OpenFilledFrame() { return ::OpenFilledFrame(GetParam()); }

    std::unique_ptr<TextCatalogue> m_texts;
};

TEST_P(ActionsTest, SendDeliversExactlyTheRequestThatCopyPutsOnTheClipboard)
{
    TestRelay relay;
    MyFrame* frame = OpenFilledFrame();
    wxWindow* send = FindById<wxWindow>(frame, ID_SEND);
    ASSERT_TRUE(send->IsEnabled()) << "the probe should reach the relay";

    wxTEST_DIALOG(Click(FindById<wxWindow>(frame, ID_COPY)), ExpectMessage(m_texts->Copied()));
    const wxString copied = ReadClipboardText();
    ASSERT_TRUE(copied.StartsWith(L"授权产品 【")) << copied;

    wxTEST_DIALOG(Click(send), ExpectMessage(m_texts->RequestSent()));
    EXPECT_TRUE(m_texts->RequestSent().EndsWith("010-12345678"));

    const std::vector<ReceivedMail> mails = relay.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // SMTP data always ends in a line end, so the last line arrives with one.
    EXPECT_EQ(Body(mails[0].raw), WithCrlf(copied.utf8_string()) + "\r\n");
    EXPECT_EQ(Header(mails[0].raw, "Reply-to"), "buyer@example.test");
    EXPECT_EQ(mails[0].subject, std::string("\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-") +
                                    wxString(L"示例代理 Reseller").utf8_string() + "-buyer@example.test");
    // The form keeps every value after a send.
    EXPECT_EQ(Field(frame, 7)->GetValue(), "Example Co");
    EXPECT_EQ(Field(frame, 1)->GetValue(), "buyer@example.test");
    EXPECT_EQ(VersionField(frame)->GetValue(), "V3.0.0");
}

TEST_P(ActionsTest, WithoutARelaySendIsDisabledAndCopyStillWorks)
{
    MyFrame* frame = OpenFilledFrame();
    EXPECT_FALSE(FindById<wxWindow>(frame, ID_SEND)->IsEnabled());
    wxTEST_DIALOG(Click(FindById<wxWindow>(frame, ID_COPY)), ExpectMessage(m_texts->Copied()));
    EXPECT_TRUE(ReadClipboardText().Contains(L"授权用户全称 【Example Co(试用授权)】"));
}

TEST_P(ActionsTest, SendChecksTheFormBeforeTheAddress)
{
    TestRelay relay;
    MyFrame* frame = OpenFrame(GetParam());
    wxWindow* send = FindById<wxWindow>(frame, ID_SEND);

    // Nothing filled in, the address empty too: only the first missing value is reported.
    wxTEST_DIALOG(Click(send), ExpectMessage(m_texts->UserRequired()));

    TypeText(Field(frame, 7), "Example Co");
    TypeText(Field(frame, 9), "Reseller");
    TypeText(VersionField(frame), "V3");
    const struct {
        const char* what;
        wxString address;
        bool accepted;
    } addresses[] = {
        {"empty", "", false},
        {"two ASCII characters", "ab", false},
        {"three blanks are enough", "   ", true},
    };
    for (const auto& a : addresses) {
        Field(frame, 1)->ChangeValue(a.address);
        wxTEST_DIALOG(Click(send), ExpectMessage(a.accepted ? m_texts->RequestSent() : m_texts->MailAddressRequired()));
    }
    EXPECT_EQ(relay.Mails().size(), 1u) << "only the accepted address sends";
}

// The bytes a reply address becomes in the system's narrow character set: the ANSI code page on
// Windows (1252 in the English prefix, 936 in the Chinese one, as on English and Chinese Windows),
// the locale's UTF-8 on Linux. Empty where that character set cannot hold the address.
struct NarrowAddress {
    const char* what;
    const wchar_t* address;
    const char* utf8;
    const char* cp1252;
    const char* cp936;
};

std::string ExpectedBytes(const NarrowAddress& row)
{
#ifdef __WXMSW__
    switch (GetACP()) {
    case 1252: return row.cp1252;
    case 936: return row.cp936;
    default:
        ADD_FAILURE() << "a test prefix runs with ANSI code page 1252 or 936, not " << GetACP();
        return std::string();
    }
#else
    return row.utf8;
#endif
}

TEST_P(ActionsTest, ANonAsciiAddressGoesOutInTheUsersCharacterSet)
{
#ifdef __WXMSW__
    wxString uiLanguage;
    if (wxGetEnv("MCT_EXPECTED_UI_LANGUAGE", &uiLanguage)) {
        EXPECT_EQ(GetACP(), uiLanguage == "2052" ? 936u : 1252u)
            << "the prefix's code page, UI language " << uiLanguage;
    }
#endif
    const NarrowAddress rows[] = {
        // In every character set the tests run in.
        {"Latin letter", L"jos\u00e9@example.test", "jos\xc3\xa9@example.test", "jos\xe9@example.test",
         "jos\xa8\xa6@example.test"},
        // A Chinese user's address: in the Chinese code page as Chinese Windows converts it, not
        // representable in the Western one, so refused there like a missing address.
        {"Chinese letters", L"\u5f20\u4f1f@example.test", "\xe5\xbc\xa0\xe4\xbc\x9f@example.test", "",
         "\xd5\xc5\xce\xb0@example.test"},
    };
    TestRelay relay;
    MyFrame* frame = OpenFilledFrame();
    const wxString reseller = Field(frame, 9)->GetValue();
    size_t sent = 0;
    for (const NarrowAddress& row : rows) {
        const std::string bytes = ExpectedBytes(row);
        Field(frame, 1)->ChangeValue(row.address);
        wxTEST_DIALOG(Click(FindById<wxWindow>(frame, ID_SEND)),
                      ExpectMessage(bytes.empty() ? m_texts->MailAddressRequired() : m_texts->RequestSent()));
        const std::vector<ReceivedMail> mails = relay.Mails();
        if (bytes.empty()) {
            EXPECT_EQ(mails.size(), sent) << row.what << ": nothing is sent";
            continue;
        }
        ASSERT_EQ(mails.size(), ++sent) << row.what;
        // The converted bytes go into both headers unchanged.
        EXPECT_EQ(Header(mails.back().raw, "Reply-to"), bytes) << row.what;
        EXPECT_EQ(Header(mails.back().raw, "Subject"), BuildRequestSubject(ToU16(reseller), bytes)) << row.what;
    }
}

TEST_P(ActionsTest, ARefusedMessageIsASendErrorAndTheFormStays)
{
    TestRelay relay(true);
    MyFrame* frame = OpenFilledFrame();
    wxTEST_DIALOG(Click(FindById<wxWindow>(frame, ID_SEND)), ExpectMessage(m_texts->SendError()));
    EXPECT_TRUE(relay.Mails().empty());
    EXPECT_EQ(Field(frame, 9)->GetValue(), L"示例代理 Reseller");
    EXPECT_EQ(Field(frame, 1)->GetValue(), "buyer@example.test");
}

TEST_P(ActionsTest, CopyWithAMissingValueLeavesTheClipboardAlone)
{
    CopyTextToClipboard(u"what was there before");
    MyFrame* frame = OpenFrame(GetParam());
    TypeText(Field(frame, 7), "Example Co");
    wxTEST_DIALOG(Click(FindById<wxWindow>(frame, ID_COPY)), ExpectMessage(m_texts->ResellerRequired()));
    EXPECT_EQ(ReadClipboardText(), "what was there before");
}

TEST_P(ActionsTest, EachNewWindowProbesTheRelayAgain)
{
    auto relay = std::make_unique<TestRelay>();
    MyFrame* first = OpenFrame(GetParam());
    EXPECT_TRUE(FindById<wxWindow>(first, ID_SEND)->IsEnabled());
    relay.reset();  // the relay goes away between start-up and a language switch

    ChooseLanguage(first, 0);
    ProcessPendingEvents();
    const std::vector<MyFrame*> frames = LiveFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(FindById<wxWindow>(frames[0], ID_SEND)->IsEnabled());
}

// A send holds the window's one thread in the dialogue with the relay, and the window answers no
// event meanwhile. What the user does then (here while the relay holds its reply to the message,
// as a slow relay does) must cost neither the outcome, which a key typed ahead would close before
// it is seen, nor a close request, which the window would drop under the outcome's box.
TEST(BusyWindow, KeysAndACloseRequestDuringASendLoseNeitherTheOutcomeNorTheClose)
{
    enum class Act { Escape, Return, Close };
    const struct {
        const char* what;
        std::vector<Act> acts;
    } cases[] = {
        {"Escape", {Act::Escape}},
        {"Return", {Act::Return}},
        {"a close request", {Act::Close}},
        {"Escape, then a close request", {Act::Escape, Act::Close}},
    };
    // Short holds, within the test settings' bounds (a send may take 10 s): a real relay can hold far longer.
    constexpr std::chrono::milliseconds kHold{2000};
    constexpr std::chrono::milliseconds kLook{1000};
    wxSetEnv("MACHINE_CODE_TOOL_SMTP_PASSWORD", kRelayPassword);
    const TextCatalogue texts(1);
    RelayScript script;
    script.userName = kRelayUser;
    script.password = kRelayPassword;
    script.port = MCT_TEST_SMTP_PORT;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MyFrame* frame = nullptr;
        {
            ScriptedRelay probed(script);  // the window's probe, as it opens
            frame = OpenFilledFrame(1);
            probed.Finish();
        }
        wxWindow* send = FindById<wxWindow>(frame, ID_SEND);
        ASSERT_TRUE(send->IsEnabled()) << "the probe should reach the relay";
        const InputInjector input(frame);

        RelayScript holding = script;
        holding.reactions[RelayStep::EndOfData] = Hold(kHold, "250 2.0.0 Queued\r\n");
        holding.onStep = [&](RelayStep step) {
            if (step != RelayStep::EndOfData)
                return;
            for (Act act : c.acts) {
                if (act == Act::Close)
                    input.RequestClose();
                else
                    input.PressKey(act == Act::Escape ? InjectedKey::Escape : InjectedKey::Return);
            }
        };
        ScriptedRelay relay(holding);
        const bool closes = std::find(c.acts.begin(), c.acts.end(), Act::Close) != c.acts.end();
        {
            const RealMessageBoxes boxes(input, kLook);
            Click(send);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, texts.RequestSent());
            EXPECT_TRUE(boxes.Boxes()[0].seen) << "the outcome's box closed after " << boxes.Boxes()[0].shown.count()
                                               << " ms, before it could be seen";
        }
        const RelayTranscript transcript = relay.Finish();
        EXPECT_TRUE(transcript.ReceivedQuit()) << transcript.Dump();
        EXPECT_EQ(LiveFrames().empty(), closes) << (closes ? "the close request was lost" : "the window closed");
        CloseAllFrames();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ActionsTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& row) { return row.param == 0 ? "Chinese" : "English"; });

}  // namespace
