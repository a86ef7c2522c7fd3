#pragma once

#include <string>

// The machine code: the standard Base64 text (with "=" padding) of
// "<processor id>|<firmware serial>|<adapter addresses>", with spaces and hyphens removed as
// RemoveSeparators (machine_string.h) describes. Never empty, never fails: a hardware source that
// yields nothing leaves its field empty. Keeps no state; every call asks the hardware afresh.
std::u16string GetMachineCode();
