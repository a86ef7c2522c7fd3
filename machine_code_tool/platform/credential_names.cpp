// The names under which the stored relay password is found. The same on every system, so that
// both are known (and documented) whichever system the build is for.
#include "platform/credential_store.h"

namespace {

// How a URL writes the host: an IPv6 address goes in brackets.
std::string UrlHost(const std::string& host)
{
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

}  // namespace

std::string CredentialTargetName(const CredentialKey& key)
{
    return "machine-code-tool:smtp://" + UrlHost(key.host) + ":" + std::to_string(key.port);
}

std::vector<std::pair<std::string, std::string>> SecretServiceAttributes(const CredentialKey& key)
{
    return {{"application", "machine-code-tool"},
            {"server", key.host},
            {"port", std::to_string(key.port)},
            {"user", key.user}};
}
