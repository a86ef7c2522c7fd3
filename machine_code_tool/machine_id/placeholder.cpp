// Placeholder until the machine code lands.
#include "machine_id/machine_code.h"
std::u16string GetMachineCode() { return u"TEMPORARY"; }
