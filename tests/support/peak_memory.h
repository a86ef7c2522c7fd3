// The peak memory of the test process, for checks that something stays flat. One implementation
// file per platform (peak_memory_posix.cpp, peak_memory_windows.cpp); the build picks it.
#pragma once

// The most memory this process has held resident so far, in KiB: its high-water mark, which only
// ever grows.
long PeakResidentKiB();

// Why the peak says nothing about the code in this build, or null where it does. Under
// AddressSanitizer every freed block waits in a quarantine (256 MiB of them by default) before it
// is used again, and every allocation carries red zones and shadow bytes: the peak grows with
// what the code has freed, not with what it holds. A check of the peak is skipped there, with
// this reason.
inline const char* PeakMemoryUnmeasurable()
{
#if defined(__SANITIZE_ADDRESS__)  // GCC's and Clang's -fsanitize=address
    return "AddressSanitizer's quarantine keeps freed memory resident, so the peak measures what was freed";
#else
    return nullptr;
#endif
}
