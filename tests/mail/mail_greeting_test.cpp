// The name the client greets the relay with: its fully qualified name when a relay would take it,
// otherwise the address literal of its end of the connection; never a bare or non-ASCII name,
// never "localhost".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Poco/Net/IPAddress.h>

#include "mail/ehlo_name.h"
#include "mail/request_mail.h"
#include "support/mail_fixtures.h"
#include "support/scripted_relay.h"

namespace {

using namespace std::chrono_literals;

const std::string kPassword = "greeting-test-password";

TEST(EhloName, OnlyAFullyQualifiedAsciiNameIsUsable)
{
    const struct {
        const char* name;
        bool usable;
    } cases[] = {
        {"client.example.com", true},
        {"PC-17.corp.example.com", true},
        {"a.b", true},
        {"xn--fiqs8s.example.cn", true},  // an internationalised name in its ASCII form
        // Bare names, as Windows and most Linux PCs have them.
        {"vm", false},
        {"DESKTOP-4F2K9QX", false},
        // Characters beyond letters, digits, hyphens and dots.
        {"\xe5\xbc\xa0\xe4\xb8\x89\xe7\x9a\x84\xe7\x94\xb5\xe8\x84\x91", false},  // 张三的电脑
        {"\xe5\xbc\xa0\xe4\xb8\x89.example.com", false},
        {"my_pc.example.com", false},
        {"my pc.example.com", false},
        // Labels: empty, leading or trailing hyphen, longer than 63.
        {"", false},
        {".example.com", false},
        {"client..example.com", false},
        {"client.example.com.", false},
        {"-client.example.com", false},
        {"client-.example.com", false},
        // Names of the local host or of no domain.
        {"localhost", false},
        {"LOCALHOST", false},
        {"localhost.localdomain", false},
        {"vm.localdomain", false},
        {"localhost.example.com", false},
        {"box.localhost", false},
        // All digits in the last label reads as an address.
        {"192.0.2.10", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUsableEhloDomain(c.name), c.usable) << "\"" << c.name << "\"";

    EXPECT_TRUE(IsUsableEhloDomain(std::string(63, 'a') + ".example.com"));
    EXPECT_FALSE(IsUsableEhloDomain(std::string(64, 'a') + ".example.com"));
    std::string longest;
    while (longest.size() + 4 <= 253)
        longest += "abc.";
    longest += std::string(253 - longest.size(), 'z');
    EXPECT_TRUE(IsUsableEhloDomain(longest)) << longest.size();
    EXPECT_FALSE(IsUsableEhloDomain(longest + "z"));
}

TEST(EhloName, AddressLiteralsOfBothFamilies)
{
    EXPECT_EQ(AddressLiteral(Poco::Net::IPAddress("192.0.2.10")), "[192.0.2.10]");
    EXPECT_EQ(AddressLiteral(Poco::Net::IPAddress("2001:db8::1")), "[IPv6:2001:db8::1]");
    EXPECT_EQ(ChooseEhloName("vm", Poco::Net::IPAddress("192.0.2.10")), "[192.0.2.10]");
    EXPECT_EQ(ChooseEhloName("client.example.com", Poco::Net::IPAddress("192.0.2.10")), "client.example.com");
}

// The argument of every EHLO and HELO the relay heard.
std::vector<std::string> GreetingArguments(const RelayTranscript& transcript)
{
    std::vector<std::string> arguments;
    for (const std::string& line : transcript.commands)
        if (line.rfind("EHLO ", 0) == 0 || line.rfind("HELO ", 0) == 0)
            arguments.push_back(line.substr(5));
    return arguments;
}

TEST(EhloName, TheRelayHearsAUsableNameOrTheAddress)
{
    const struct {
        const char* what;
        std::string name;
        std::string expected;
    } cases[] = {
        {"fully qualified", "client.example.com", "client.example.com"},
        {"bare", "vm", "[127.0.0.1]"},
        {"Chinese", "\xe5\xbc\xa0\xe4\xb8\x89\xe7\x9a\x84\xe7\x94\xb5\xe8\x84\x91", "[127.0.0.1]"},
        {"localhost", "localhost", "[127.0.0.1]"},
        {"none", "", "[127.0.0.1]"},
    };
    const PasswordInEnvironment password(kPassword.c_str());
    for (const auto& c : cases) {
        // EHLO and its HELO fallback alike.
        for (bool ehloRefused : {false, true}) {
            RelayScript script;
            script.userName = kTestLicensingMailbox;
            script.password = kPassword;
            if (ehloRefused)
                script.reactions[RelayStep::Ehlo] = Reply("502 5.5.1 EHLO not implemented\r\n");
            ScriptedRelay relay(script);
            RelaySettings settings = TestRelaySettings("127.0.0.1", relay.Port(), 2s);
            settings.hostName = [name = c.name] { return name; };
            const int result = ProbeMailServer(settings);
            const RelayTranscript transcript = relay.Finish();
            // After HELO there is no AUTH to log in with.
            EXPECT_EQ(result, ehloRefused ? -1 : 0) << c.what << "\nrelay saw: " << transcript.Dump();
            const std::vector<std::string> expected =
                ehloRefused ? std::vector<std::string>{c.expected, c.expected} : std::vector<std::string>{c.expected};
            EXPECT_EQ(GreetingArguments(transcript), expected) << c.what << "\nrelay saw: " << transcript.Dump();
        }
    }
}

TEST(EhloName, TheSystemsNameIsSentOnlyWhenUsable)
{
    // Whatever this computer is called, the relay hears a name it takes or the address.
    const PasswordInEnvironment password(kPassword.c_str());
    RelayScript script;
    script.userName = kTestLicensingMailbox;
    script.password = kPassword;
    ScriptedRelay relay(script);
    ASSERT_EQ(ProbeMailServer(TestRelaySettings("127.0.0.1", relay.Port(), 3s)), 0);
    const std::vector<std::string> arguments = GreetingArguments(relay.Finish());
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_TRUE(arguments[0] == "[127.0.0.1]" || IsUsableEhloDomain(arguments[0])) << arguments[0];
}

}  // namespace
