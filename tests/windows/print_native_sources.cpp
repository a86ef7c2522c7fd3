// Prints what the native build reads from this computer, for the Windows tests to compare with.
#include <cstdio>
#include <string>
#include <vector>

#include "machine_id/hardware_ids.h"

int main()
{
    const std::vector<std::string> texts = GetAdapterAddresses();
    std::string adapters;
    for (std::size_t i = 0; i < texts.size(); ++i)
        adapters += (i ? "," : "") + texts[i];
    std::printf("processor=%s\nadapters=%s\n", GetProcessorId().c_str(), adapters.c_str());
    return 0;
}
