// An SMTP relay on 127.0.0.1, in a thread of the test, that greets, offers STARTTLS, takes the
// TLS 1.3 handshake and then sends nothing but KeyUpdate messages, records that carry no data, as
// fast as the client takes them, until the client leaves: a relay that keeps a client busy without
// ever answering it. Its certificate is made for the handshake (self-signed, for "relay.test"), so
// only a client that does not verify it (opportunistic TLS) gets as far as the flood.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

enum class TlsFlood {
    // KeyUpdate messages that ask the client for one of its own in return; what the client sends
    // is read and thrown away.
    KeyUpdates,
    // The same, but nothing of the client's is read: its answers pile up until it cannot send.
    KeyUpdatesUnread,
};

struct TlsFloodTranscript {
    std::vector<std::string> commands;  // the plain commands before the handshake, without CRLF
    bool handshakeDone = false;
    long floodMessages = 0;    // records of the flood that went out whole
    std::string Dump() const;  // for failure messages
};

class TlsFloodRelay {
public:
    explicit TlsFloodRelay(TlsFlood flood);
    ~TlsFloodRelay();
    TlsFloodRelay(const TlsFloodRelay&) = delete;
    TlsFloodRelay& operator=(const TlsFloodRelay&) = delete;

    unsigned short Port() const;

    // Call once the client is done: stops the relay and returns what it saw.
    TlsFloodTranscript Finish();

private:
    void Serve();
    void Converse(Poco::Net::StreamSocket& connection);
    void Flood(Poco::Net::StreamSocket& connection);

    TlsFlood m_flood;
    Poco::Net::ServerSocket m_listener;
    std::atomic<bool> m_stop{false};
    TlsFloodTranscript m_transcript;  // written by the relay's thread, read after it ended
    std::thread m_thread;
};
