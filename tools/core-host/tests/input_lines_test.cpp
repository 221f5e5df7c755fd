// The host's input lines, from a file: a line may stand across many reads,
// and the last one needs no newline.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/core-host/input_lines.h"

namespace quorvane::core_host {
namespace {

std::vector<std::string> lines_of(const std::string& input) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(input.data(), 1, input.size(), file), input.size());
    std::fflush(file);
    std::rewind(file);
    InputLines lines(::fileno(file));
    std::vector<std::string> out;
    while (auto line = lines.next())
        out.push_back(std::move(*line));
    EXPECT_FALSE(lines.next());
    std::fclose(file);
    return out;
}

TEST(InputLines, SplitsAtEachNewlineAndKeepsALastLineWithoutOne) {
    const std::string long_line(200'000, 'x');                   // about three reads
    const std::string large_line(std::size_t{9} << 20, 'y');     // into the room taken for long lines
    const std::string longest_line(std::size_t{65} << 20, 'z');  // past that room
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"\n\n", {"", ""}},
        {" a \r\n\nb\n", {" a \r", "", "b"}},
        {long_line + "\nb\n" + long_line, {long_line, "b", long_line}},
        {"a\n" + large_line + "\n" + long_line, {"a", large_line, long_line}},
        {longest_line + "\nb", {longest_line, "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(lines_of(c.input), c.lines);
    }
}

}  // namespace
}  // namespace quorvane::core_host
