// The password of the licensing mailbox's account on the relay. It comes from the environment
// variable settings::SmtpPasswordVariable at run time and from nowhere else; it is never logged,
// shown or written anywhere, and its bytes are overwritten when the holder dies.
#pragma once

#include "mail/secret_buffer.h"

// True when the variable is set to a non-empty value. An empty password cannot log in, so it
// counts as missing and no connection is opened for it.
bool IsSmtpPasswordSet();

class SmtpPassword : public SecretBuffer {
public:
    // Reads the variable; empty when it is not set.
    SmtpPassword();
};
