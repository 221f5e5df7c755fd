#include "heap_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvane::core_host {
namespace {

// Huge pages for the heap where the system gives them on request, and the
// heap grown 16 MiB at a time, so that what it grows by is made of whole
// huge pages (it is address space until it is written).
constexpr std::string_view kHeapSettings = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=16777216";
constexpr std::string_view kHugePagesSetting = "glibc.malloc.hugetlb";

}  // namespace

void restart_with_large_heap_pages(char** argv) {
#ifdef __GLIBC__
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::string_view given = current == nullptr ? std::string_view() : std::string_view(current);
    if (given.find(kHugePagesSetting) != std::string_view::npos) return;
    std::string settings(kHeapSettings);
    if (!given.empty()) settings = std::string(given) + ":" + settings;
    if (::setenv("GLIBC_TUNABLES", settings.c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // Not started over: the environment goes back to what it was.
    if (current == nullptr)
        ::unsetenv("GLIBC_TUNABLES");
    else
        ::setenv("GLIBC_TUNABLES", std::string(given).c_str(), 1);
#else
    (void)argv;
#endif
}

}  // namespace quorvane::core_host
