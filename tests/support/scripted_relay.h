// An SMTP relay on 127.0.0.1, in a thread of the test, whose every reply, delay, drop and silence
// the test chooses. It serves one connection on a port of its own (bound to port 0, unless the
// script names one), answers as a well-behaved relay wherever the script says nothing, and records
// what the client sent.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/ServerSocket.h>

// The places in a session where the script can step in.
enum class RelayStep {
    Greeting,
    Ehlo,
    Helo,
    StartTls,          // the STARTTLS command (the relay itself speaks no TLS)
    AuthLogin,         // the AUTH LOGIN command, with or without an initial response
    FirstCredential,   // the line that answers the first 334 challenge, or the initial response
    SecondCredential,  // the line that answers the second
    MailFrom,
    RcptTo,
    Data,       // the DATA command
    DataLine,   // the first line of the message, while the rest is still coming
    EndOfData,  // the line holding a single "."
    Quit,
};

struct RelayReaction {
    enum class Kind {
        Reply,    // send `bytes` at once
        Drip,     // send `bytes` one byte per drip interval
        Silence,  // send `bytes`, then answer nothing, now or later, but keep reading
        Drop,     // send `bytes`, then close the sending side and keep reading
        Reset,    // abort the connection (RST)
        Flood,    // send `bytes` again and again, as fast as the client takes them, until it leaves
        Hold,     // send `bytes` once `hold` has passed, as a busy relay does
    };
    Kind kind = Kind::Reply;
    std::string bytes;  // exact bytes, CRLF included
    std::chrono::milliseconds hold{0};
};

RelayReaction Reply(std::string bytes);
RelayReaction Drip(std::string bytes);
RelayReaction Silence(std::string bytesBefore = {});
RelayReaction Drop(std::string bytesBefore = {});
RelayReaction Reset();
RelayReaction Flood(std::string bytes);
RelayReaction Hold(std::chrono::milliseconds hold, std::string bytes);

struct RelayScript {
    std::map<RelayStep, RelayReaction> reactions;  // steps not listed get the default reply
    // The credentials that the default reply to the second credential accepts (235); anything
    // else gets 535. The order depends on the first challenge: "Username:" unless passwordFirst.
    // An initial response ("AUTH LOGIN <base64>") is the user name, and the password follows it.
    std::string userName;
    std::string password;
    bool passwordFirst = false;
    // Answers "AUTH LOGIN" with an initial response with "501 5.5.2" (as relays that take none
    // do), and only the bare command with a challenge.
    bool refusesInitialResponse = false;
    // Takes "AUTH LOGIN" with an initial response as if it were the bare command (a relay that
    // passes over the response and asks for the user name).
    bool ignoresInitialResponse = false;
    // Whether the default EHLO reply offers PIPELINING (RFC 2920).
    bool offersPipelining = true;
    // Holds its replies to MAIL FROM and RCPT TO until it hears DATA, as a relay may when the
    // client pipelines: a client that waits for each reply before the next command waits in vain.
    bool answersEnvelopeAtData = false;
    // Answers a command that comes before the reply to the one before it with "554 5.5.0" and
    // closes, as strict relays do that offer no PIPELINING.
    bool refusesEarlyCommands = false;
    std::chrono::milliseconds dripInterval{100};
    // Where the relay listens on 127.0.0.1: 0 picks a free port; a program whose relay port is
    // fixed (the test settings') names it.
    unsigned short port = 0;
    // Called on the relay's thread as the session reaches each step, before the relay reacts: the
    // client is then waiting for that step's reply, and a test can act at a known point.
    std::function<void(RelayStep)> onStep;
};

struct RelayTranscript {
    bool connected = false;             // a connection was accepted, or was waiting to be
    std::vector<std::string> commands;  // every line outside DATA, without its CRLF
    std::string data;                   // the DATA bytes as they crossed the wire, terminator included
    bool ReceivedQuit() const;
    std::string Dump() const;  // for failure messages
};

class ScriptedRelay {
public:
    explicit ScriptedRelay(RelayScript script);
    ~ScriptedRelay();
    ScriptedRelay(const ScriptedRelay&) = delete;
    ScriptedRelay& operator=(const ScriptedRelay&) = delete;

    unsigned short Port() const;

    // Call once the client is done. Waits (at most `wait`) for the session to end, stops the
    // relay and returns what it saw.
    RelayTranscript Finish(std::chrono::milliseconds wait = std::chrono::seconds(5));

private:
    void Serve();
    void ServeConnection(Poco::Net::StreamSocket& connection);

    RelayScript m_script;
    Poco::Net::ServerSocket m_listener;
    std::atomic<bool> m_clientDone{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    RelayTranscript m_transcript;  // written by the relay's thread, read after it ended
    std::thread m_thread;
};
