/*
 * Takes the system host name, then asks the resolver for its canonical name, falling back to the
 * bare host name when the lookup fails or names none.
 */
#include "platform/host_name.h"

#include <climits>
#include <memory>

#include <netdb.h>
#include <unistd.h>

std::string ReadFullyQualifiedHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte stays zero, so a truncated name is still terminated.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return std::string();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return name;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
    return list && list->ai_canonname ? list->ai_canonname : name;
}
