// SendRequestMail and ProbeMailServer against a real SMTP server: aiosmtpd on 127.0.0.1, AUTH
// LOGIN over plain TCP with its stock challenges. What arrives is checked as bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/settings.h"
#include "mail/request_mail.h"
#include "support/mail_fixtures.h"
#include "support/smtp_server_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kUser = kTestLicensingMailbox;
const std::string kRecipient = kTestRequestMailbox;
const std::string kPassword = "server-test-password";

// "授权申请-" in UTF-8.
const std::string kPrefix = "\xe6\x8e\x88\xe6\x9d\x83\xe7\x94\xb3\xe8\xaf\xb7-";

struct Header {
    std::string name;
    std::string value;  // unfolded: continuation lines keep their leading blank, CRLF removed
};

// Splits the raw mail at its first empty line into unfolded headers and the body.
void SplitMail(const std::string& raw, std::vector<Header>& headers, std::string& body)
{
    const std::size_t end = raw.find("\r\n\r\n");
    const std::string block = end == std::string::npos ? raw : raw.substr(0, end + 2);
    body = end == std::string::npos ? std::string() : raw.substr(end + 4);
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t lineEnd = block.find("\r\n", at);
        if (lineEnd == std::string::npos)
            lineEnd = block.size();
        const std::string line = block.substr(at, lineEnd - at);
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
            headers.back().value += line;
        } else {
            const std::size_t colon = line.find(':');
            Header header;
            header.name = line.substr(0, colon);
            header.value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
            if (!header.value.empty() && header.value[0] == ' ')
                header.value.erase(0, 1);
            headers.push_back(header);
        }
        at = lineEnd + 2;
    }
}

std::string ValueOf(const std::vector<Header>& headers, const std::string& name)
{
    for (const Header& header : headers)
        if (header.name == name)
            return header.value;
    return "(missing)";
}

class RealServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            s_server = std::make_unique<SmtpServerProcess>(kUser, kPassword);
            s_pipeliningServer = std::make_unique<SmtpServerProcess>(kUser, kPassword, 0, false, SmtpServerTls{}, true);
        } catch (const std::exception& e) {
            s_startError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_pipeliningServer.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_server && s_pipeliningServer) << "aiosmtpd did not start: " << s_startError;
        m_relay.host = "127.0.0.1";
        Use(*s_server);
        m_relay.licensingMailbox = kUser;
        m_relay.requestMailbox = kRecipient;
        m_relay.probeBound = 5s;
        m_relay.sendBound = 10s;
    }

    void Use(SmtpServerProcess& server)
    {
        m_server = &server;
        m_relay.port = server.Port();
    }

    // Events and mails that arrived after the marks taken by Mark().
    void Mark()
    {
        m_eventMark = m_server->Events().size();
        m_mailMark = m_server->Mails().size();
    }
    // The client does not wait for the server's goodbye, so the server may still be at its end
    // of the session when the call returns: its events are read once it has seen the client go
    // (at most a few seconds).
    std::vector<std::string> EventsOfEndedSession() const
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        std::vector<std::string> events = NewEvents();
        while (std::find(events.begin(), events.end(), "disconnect") == events.end() &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
            events = NewEvents();
        }
        return events;
    }
    std::vector<std::string> NewEvents() const
    {
        const std::vector<std::string> all = m_server->Events();
        return {all.begin() + static_cast<long>(m_eventMark), all.end()};
    }
    std::vector<ReceivedMail> NewMails() const
    {
        const std::vector<ReceivedMail> all = m_server->Mails();
        return {all.begin() + static_cast<long>(m_mailMark), all.end()};
    }

    static std::unique_ptr<SmtpServerProcess> s_server;
    // The same server, offering PIPELINING: the client then sends the envelope as one group.
    static std::unique_ptr<SmtpServerProcess> s_pipeliningServer;
    static std::string s_startError;
    RelaySettings m_relay;

private:
    SmtpServerProcess* m_server = nullptr;
    std::size_t m_eventMark = 0;
    std::size_t m_mailMark = 0;
};

std::unique_ptr<SmtpServerProcess> RealServer::s_server;
std::unique_ptr<SmtpServerProcess> RealServer::s_pipeliningServer;
std::string RealServer::s_startError;

TEST_F(RealServer, ProbeLogsInAndQuits)
{
    const PasswordInEnvironment password(kPassword.c_str());
    Mark();
    EXPECT_EQ(ProbeMailServer(m_relay), 0);
    const std::vector<std::string> events = EventsOfEndedSession();
    const std::vector<std::string> expected = {"connect", "auth-ok " + kUser, "quit"};
    std::vector<std::string> seen;
    for (const std::string& event : events)
        if (event != "disconnect")
            seen.push_back(event);
    EXPECT_EQ(seen, expected) << "events: " << JoinWithCommas(events);
    EXPECT_TRUE(NewMails().empty());
}

TEST_F(RealServer, SendDeliversOneCorrectMail)
{
    const struct {
        const char* what;
        std::u16string requestText;
        std::u16string reseller;
        std::string replyAddress;
        std::string body;     // as it must arrive, decoded by its transfer encoding
        std::string subject;  // decoded, UTF-8
        const char* encoding = "8bit";
    } cases[] = {
        // ASCII letters only: the Chinese prefix still makes the subject encoded words.
        {"ASCII reseller", u"line one\nline two\n", u"Acme Print", "buyer@example.com", "line one\r\nline two\r\n",
         kPrefix + "Acme Print-buyer@example.com"},
        // A long Chinese name folds into several encoded words.
        {"long Chinese reseller", u"\u7533\u8bf7\n",
         u"\u4e0a\u6d77\u5e02\u6d66\u4e1c\u65b0\u533a\u67d0\u67d0\u6253\u5370\u8bbe\u5907"
         u"\u6709\u9650\u516c\u53f8\u7b2c\u4e8c\u5206\u516c\u53f8\u9500\u552e\u90e8",
         "zhang.san@example.cn", "\xe7\x94\xb3\xe8\xaf\xb7\r\n",
         kPrefix + "\xe4\xb8\x8a\xe6\xb5\xb7\xe5\xb8\x82\xe6\xb5\xa6\xe4\xb8\x9c\xe6\x96\xb0\xe5\x8c\xba"
                   "\xe6\x9f\x90\xe6\x9f\x90\xe6\x89\x93\xe5\x8d\xb0\xe8\xae\xbe\xe5\xa4\x87\xe6\x9c\x89"
                   "\xe9\x99\x90\xe5\x85\xac\xe5\x8f\xb8\xe7\xac\xac\xe4\xba\x8c\xe5\x88\x86\xe5\x85\xac"
                   "\xe5\x8f\xb8\xe9\x94\x80\xe5\x94\xae\xe9\x83\xa8-zhang.san@example.cn"},
        // A surrogate pair in the name is one four-byte character.
        {"reseller beyond the BMP", u"x\n", u"Print\xd83d\xdda8Shop", "a@b.cn", "x\r\n",
         kPrefix + "Print\xf0\x9f\x96\xa8Shop-a@b.cn"},
        // A line holding a single "." and lines that begin with dots arrive intact.
        {"dot lines", u"first\n.\n..two\n.three\n", u"R", "a@b.cn", "first\r\n.\r\n..two\r\n.three\r\n",
         kPrefix + "R-a@b.cn"},
        // A lone surrogate (a Win32 edit control can hold one) becomes U+FFFD, in the body and
        // in the subject; nothing after it is lost.
        {"lone surrogates", u"kept\n\xd800 kept too\nAbC=\n", u"R\xdc00S", "a@b.cn",
         "kept\r\n\xef\xbf\xbd kept too\r\nAbC=\r\n", kPrefix + "R\xef\xbf\xbdS-a@b.cn"},
        // One line longer than SMTP allows (about 340 Chinese characters in one field): a strict
        // relay like this one refuses such a line raw, so the body goes as base64.
        {"a line of 1020 octets", u"first\n" + std::u16string(340, u'\u7533') + u"\nlast\n", u"R", "a@b.cn",
         "first\r\n" +
             [] {
                 std::string line;
                 for (int i = 0; i < 340; ++i)
                     line += "\xe7\x94\xb3";
                 return line;
             }() +
             "\r\nlast\r\n",
         kPrefix + "R-a@b.cn", "base64"},
        // An empty request text mails an empty body.
        {"empty body", u"", u"R", "a@b.cn", "", kPrefix + "R-a@b.cn"},
        // Mail data always ends with a line end, so a text without one gets it.
        {"no final line end", u"no line end", u"R", "a@b.cn", "no line end\r\n", kPrefix + "R-a@b.cn"},
    };
    const std::vector<std::string> expectedNames = {
        "Date",    "Content-Type", "Message-ID",   "From",
        "Subject", "Reply-to",     "MIME-Version", "Content-Transfer-Encoding",
        "To"};

    const PasswordInEnvironment password(kPassword.c_str());
    std::set<std::string> messageIds;
    for (SmtpServerProcess* server : {s_server.get(), s_pipeliningServer.get()})
        for (const auto& c : cases) {
            Use(*server);
            Mark();
            ASSERT_EQ(SendRequestMail(m_relay, c.requestText, c.reseller, c.replyAddress), 0) << c.what;
            const std::vector<ReceivedMail> mails = NewMails();
            ASSERT_EQ(mails.size(), 1u) << c.what;
            const ReceivedMail& mail = mails[0];

            EXPECT_EQ(mail.mailFrom, kUser) << c.what;
            EXPECT_EQ(mail.rcptTos, std::vector<std::string>{kRecipient}) << c.what;
            EXPECT_EQ(mail.login, kUser) << c.what;
            EXPECT_EQ(mail.headerNames, expectedNames) << c.what << ": headers " << JoinWithCommas(mail.headerNames);
            EXPECT_EQ(mail.subject, c.subject) << c.what;

            std::vector<Header> headers;
            std::string body;
            SplitMail(mail.raw, headers, body);
            EXPECT_EQ(ValueOf(headers, "From"), kUser) << c.what;
            EXPECT_EQ(ValueOf(headers, "To"), "<" + kRecipient + ">") << c.what;
            EXPECT_EQ(ValueOf(headers, "Reply-to"), c.replyAddress) << c.what;
            EXPECT_EQ(ValueOf(headers, "Content-Type"), "text/plain; charset=UTF-8") << c.what;
            EXPECT_EQ(ValueOf(headers, "Content-Transfer-Encoding"), c.encoding) << c.what;
            EXPECT_EQ(ValueOf(headers, "MIME-Version"), "1.0") << c.what;
            EXPECT_NE(ValueOf(headers, "Date"), "") << c.what;
            // A new one for every mail, from the licensing mailbox's domain.
            const std::string messageId = ValueOf(headers, "Message-ID");
            EXPECT_EQ(messageId.front(), '<') << c.what << ": " << messageId;
            EXPECT_EQ(messageId.substr(messageId.find('@')), "@test.invalid>") << c.what << ": " << messageId;
            EXPECT_EQ(messageIds.count(messageId), 0u) << c.what << ": " << messageId << " again";
            messageIds.insert(messageId);
            EXPECT_EQ(ValueOf(headers, "Subject").rfind("=?UTF-8?q?", 0), 0u) << c.what;
            if (std::string(c.encoding) == "8bit") {
                EXPECT_EQ(body, c.body) << c.what;
            }
            EXPECT_EQ(mail.body, c.body) << c.what;
            for (std::size_t i = 0; i < mail.raw.size(); ++i) {
                if (mail.raw[i] == '\n') {
                    ASSERT_TRUE(i > 0 && mail.raw[i - 1] == '\r') << c.what << ": bare LF at " << i;
                }
            }
        }
}

TEST_F(RealServer, WrongPasswordFailsAfterQuit)
{
    const PasswordInEnvironment password("not-the-password");
    for (const char* road : {"probe", "send"}) {
        Mark();
        const int result = std::string(road) == "probe" ? ProbeMailServer(m_relay)
                                                        : SendRequestMail(m_relay, u"text\n", u"R", "a@b.cn");
        EXPECT_EQ(result, -1) << road;
        std::vector<std::string> seen;
        for (const std::string& event : EventsOfEndedSession())
            if (event != "disconnect" && event != "connect")
                seen.push_back(event);
        EXPECT_EQ(seen, (std::vector<std::string>{"auth-fail " + kUser, "quit"})) << road;
        EXPECT_TRUE(NewMails().empty()) << road;
    }
}

}  // namespace
