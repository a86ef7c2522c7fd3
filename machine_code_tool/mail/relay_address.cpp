#include "mail/relay_address.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <Poco/Exception.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/Net.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SocketDefs.h>

namespace {

// Frees a getaddrinfo answer however the caller leaves.
struct AddressInfoList {
    addrinfo* first = nullptr;
    ~AddressInfoList()
    {
        if (first)
            freeaddrinfo(first);
    }
};

// What the lookup thread hands back. Shared, so that it outlives whichever side ends last.
struct LookUpOutcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::string> addresses;
    std::exception_ptr error;
};

void InitializeNetworkOnce()
{
    // Winsock must be started before the first lookup or socket (a no-op elsewhere).
    static const bool initialized = (Poco::Net::initializeNetwork(), true);
    (void)initialized;
}

}  // namespace

std::vector<std::string> LookUpWithSystemResolver(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // Only the families this computer has an address of: no IPv6 attempts on an IPv4-only network.
    hints.ai_flags = AI_ADDRCONFIG;
    AddressInfoList list;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list.first) != 0)
        throw Poco::Net::HostNotFoundException(host);
    std::vector<std::string> addresses;
    for (const addrinfo* entry = list.first; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        const Poco::Net::SocketAddress found(entry->ai_addr, static_cast<poco_socklen_t>(entry->ai_addrlen));
        const std::string address = found.host().toString();
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    return addresses;
}

RelayAddresses ResolveWithinBound(const std::string& host, unsigned short port, SessionClock::time_point deadline,
                                  const RelayLookUp& lookUp)
{
    InitializeNetworkOnce();
    Poco::Net::IPAddress literal;
    if (Poco::Net::IPAddress::tryParse(host, literal))
        return {Poco::Net::SocketAddress(literal, port)};

    auto outcome = std::make_shared<LookUpOutcome>();
    const RelayLookUp run = lookUp ? lookUp : RelayLookUp(LookUpWithSystemResolver);
    // The thread owns copies of all it uses, so it may outlive this call and its caller.
    std::thread([outcome, run, host] {
        std::vector<std::string> addresses;
        std::exception_ptr error;
        try {
            addresses = run(host);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->addresses = std::move(addresses);
        outcome->error = error;
        outcome->finished = true;
        outcome->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(outcome->mutex);
    if (!outcome->done.wait_until(lock, deadline, [&outcome] { return outcome->finished; }))
        throw Poco::TimeoutException("the relay's name was not resolved within the bound");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if (outcome->addresses.empty())
        throw Poco::Net::HostNotFoundException(host);
    RelayAddresses addresses;
    for (const std::string& address : outcome->addresses)
        addresses.emplace_back(Poco::Net::IPAddress::parse(address), port);
    return addresses;
}
