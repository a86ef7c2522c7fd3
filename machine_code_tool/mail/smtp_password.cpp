#include "mail/smtp_password.h"

#include <cstdlib>
#include <cstring>

#include "common/settings.h"

namespace {

const char* PasswordInEnvironment()
{
    return std::getenv(settings::SmtpPasswordVariable);
}

std::size_t PasswordLength()
{
    const char* value = PasswordInEnvironment();
    return value ? std::strlen(value) : 0;
}

}  // namespace

bool IsSmtpPasswordSet()
{
    return PasswordLength() > 0;
}

SmtpPassword::SmtpPassword()
    : SecretBuffer(PasswordLength())
{
    if (const char* value = PasswordInEnvironment())
        Append(value, std::strlen(value));
}
