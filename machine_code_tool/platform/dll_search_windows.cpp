// Where a Windows executable of this project looks for DLLs: in System32 only, never in its own
// folder, where a DLL planted beside an executable unzipped into Downloads would otherwise be
// loaded (VERSION, UxTheme, IPHLPAPI, OLEACC, CRYPT32 and the like are not KnownDLLs, which alone
// Windows takes from System32 whatever the folder holds).
//
// Two halves, both in every executable (compiled into it directly, not through a library, so
// that the linker keeps them; cmake/Hardening.cmake adds this file):
// - the statically linked imports, which Windows resolves before any of the program runs: the
//   load configuration directory below carries DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32,
//   which Windows 10 1607 and later apply to them. The linker of this toolchain writes no load
//   configuration directory, so scripts/pe-load-config points the PE header at this one after the
//   link;
// - what the program loads itself later (wx and Poco load DLLs by name as they go): the default
//   DLL directories are set to System32 before any other static constructor runs.
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace {

// IMAGE_LOAD_CONFIG_DIRECTORY64 up to the Code Integrity fields (MinGW's winnt.h ends it at
// SEHandlerCount and names DependentLoadFlags Reserved1). Everything but the size and the flags
// is zero: no security cookie (the stack protector here is GCC's own), no Control Flow Guard.
struct LoadConfigDirectory {
    std::uint32_t size;
    std::uint32_t timeDateStamp;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::uint32_t globalFlagsClear;
    std::uint32_t globalFlagsSet;
    std::uint32_t criticalSectionDefaultTimeout;
    std::uint64_t deCommitFreeBlockThreshold;
    std::uint64_t deCommitTotalFreeThreshold;
    std::uint64_t lockPrefixTable;
    std::uint64_t maximumAllocationSize;
    std::uint64_t virtualMemoryThreshold;
    std::uint64_t processAffinityMask;
    std::uint32_t processHeapFlags;
    std::uint16_t csdVersion;
    std::uint16_t dependentLoadFlags;
    std::uint64_t editList;
    std::uint64_t securityCookie;
    std::uint64_t seHandlerTable;
    std::uint64_t seHandlerCount;
    std::uint64_t guardCfCheckFunctionPointer;
    std::uint64_t guardCfDispatchFunctionPointer;
    std::uint64_t guardCfFunctionTable;
    std::uint64_t guardCfFunctionCount;
    std::uint32_t guardFlags;
    std::uint16_t codeIntegrityFlags;
    std::uint16_t codeIntegrityCatalog;
    std::uint32_t codeIntegrityCatalogOffset;
    std::uint32_t codeIntegrityReserved;
};
static_assert(offsetof(LoadConfigDirectory, dependentLoadFlags) == 0x4e, "DependentLoadFlags is at 0x4e");
static_assert(sizeof(LoadConfigDirectory) == 0xa0, "the directory ends after the Code Integrity fields");

constexpr LoadConfigDirectory MakeLoadConfig()
{
    LoadConfigDirectory directory{};
    directory.size = sizeof(LoadConfigDirectory);
    directory.dependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return directory;
}

// Before every other static constructor (101 is the first priority left to programs): wx's and
// Poco's static objects may already load DLLs.
__attribute__((constructor(101))) void SearchSystemFolderOnly()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

// The name under which scripts/pe-load-config finds the directory in the linked executable.
extern "C" __attribute__((used)) const LoadConfigDirectory _load_config_used = MakeLoadConfig();
