/*
 * Scans the process's status file under /proc for its peak resident line; a file that won't open
 * yields no lines and so 0.
 */
#include "tools/test_server/process_memory.h"

#include <fstream>
#include <string>

namespace quorvane::test_server {

std::uint64_t peak_resident_bytes(pid_t pid) {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status")
                                  : "/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel counts in kB: "VmHWM: 5120 kB" gives 5242880.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

}  // namespace quorvane::test_server
