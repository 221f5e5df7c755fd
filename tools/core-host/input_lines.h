#pragma once
// The host's input, one line at a time, read in blocks with read(2) and
// gathered in the text the line is handed out as: a line of tens of
// megabytes is read in few calls and not copied again on the way.

#include <optional>
#include <string>

#include "core/base/large_buffer.h"

namespace quorvane::core_host {

class InputLines {
  public:
    explicit InputLines(int fd) : fd_(fd) {}

    // The next line, without its "\n"; a last line without one counts.
    // Nothing at the end of the input (or when it cannot be read).
    std::optional<std::string> next();

  private:
    int fd_;
    std::string pending_;      // read, not handed out yet
    std::size_t scanned_ = 0;  // how much of it is known to hold no "\n"
    bool ended_ = false;
    std::optional<Prefault> prefault_;  // over the room of a long line being read
};

}  // namespace quorvane::core_host
