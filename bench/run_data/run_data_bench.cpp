// parse_run_data through the headless command host, one request line each,
// with the host's time and its peak resident memory (VmHWM, as wait4 gives
// it for the child), beside the host's own floor (one app_info line):
//
//   wide      the 20,000 rows × 1,000 empty cells CSV (19 MiB): refused at
//             the value limit, after its first 1,000 rows
//   at limit  1,000 rows × 1,000 columns, the most values a file may give
//   long keys 10,000 rows × 100 columns of 40-character names: an answer
//             near its byte limit from a file an eighth of it
//   json      100,000 objects of 10 numbers, the most values again
//
// and, in a child of this program, the wide file with the limits lifted:
// what writing its 232 MB answer costs. Goals: the wide file within 20× its
// size for the whole host; within the limits, the host's memory above its
// floor within 3× the answer.
//
//   run_data_bench [--reference CORE_HOST]   (another host, e.g. one built before the limits)
//   run_data_bench --lifted FILE             (the child: parses FILE, a CSV, with no limits)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child_process.h"
#include "core/json/writer.h"
#include "core/runner/run_data.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;

std::string csv_table(std::size_t rows, std::size_t columns, std::size_t name_length, std::string_view cell) {
    std::string out;
    for (std::size_t c = 0; c < columns; ++c) {
        std::string name = "c" + std::to_string(c);
        if (name.size() < name_length) name.append(name_length - name.size(), 'k');
        out += c > 0 ? "," : "";
        out += name;
    }
    out += '\n';
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0) out += ',';
            out += cell;
        }
        out += '\n';
    }
    return out;
}

// The JSON form of a table of short values.
std::string json_table(std::size_t rows, std::size_t columns) {
    std::string out = "[";
    for (std::size_t r = 0; r < rows; ++r) {
        out += r > 0 ? ",{" : "{";
        for (std::size_t c = 0; c < columns; ++c)
            out += (c > 0 ? ",\"c" : "\"c") + std::to_string(c) + "\":" + std::to_string(r % 1000);
        out += "}";
    }
    return out + "]";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

struct HostRun {
    double wall_ms = 0;
    double peak_mib = 0;
    std::uintmax_t answer_bytes = 0;
    std::string answer_head;  // the answer line's first bytes
};

const double kMiB = 1024.0 * 1024.0;

// The host's own peak is read from its VmHWM while it waits for more
// input after its answer: the peak rusage reports for a child spawned from
// this process counts this process's resident set too (the child shares it
// until it executes the host).
HostRun run_host(const std::string& host, const fs::path& dir, const std::string& line) {
    const fs::path output = dir / "output.jsonl";
    fs::remove_all(dir / "data");
    int input[2];
    if (::pipe(input) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string data = (dir / "data").string();
    std::vector<char*> argv{const_cast<char*>(host.c_str()), const_cast<char*>(data.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    HostRun out;
    if (spawned != 0) {
        ::close(input[1]);
        out.answer_head = "the host did not start";
        return out;
    }
    const std::string text = line + "\n";
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(input[1], text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    // The answer is one line.
    auto answered = [&] {
        std::ifstream in(output, std::ios::binary | std::ios::ate);
        if (!in || in.tellg() <= 0) return false;
        in.seekg(-1, std::ios::end);
        return in.get() == '\n';
    };
    int status = 0;
    while (!answered()) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            out.answer_head = "the host ended without an answer";
            ::close(input[1]);
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string entry; std::getline(in, entry);)
            if (entry.starts_with("VmHWM:")) out.peak_mib = std::strtod(entry.c_str() + 6, nullptr) / 1024.0;
    }
    ::close(input[1]);
    ::waitpid(pid, &status, 0);
    out.answer_bytes = fs::file_size(output);
    std::ifstream in(output, std::ios::binary);
    out.answer_head.resize(160);
    in.read(out.answer_head.data(), static_cast<std::streamsize>(out.answer_head.size()));
    out.answer_head.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

std::string parse_line(std::string_view content, std::string_view format) {
    std::string line = R"({"id":1,"cmd":"parse_run_data","args":{"content":)";
    json::append_string(line, content);
    line += R"(,"format":")";
    line += format;
    line += R"("}})";
    return line;
}

// Its own VmHWM; the one rusage gives would count the parent's too.
double own_peak_mib() {
    std::ifstream in("/proc/self/status");
    for (std::string entry; std::getline(in, entry);)
        if (entry.starts_with("VmHWM:")) return std::strtod(entry.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

int lifted_child(const fs::path& file) {
    const std::string content = read_file(file);
    const auto start = std::chrono::steady_clock::now();
    auto answer = runner::parse_run_data(content, runner::DataFormat::Csv, {SIZE_MAX, SIZE_MAX});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!answer.ok()) {
        std::printf("refused: %s\n", answer.error().message().c_str());
        return 1;
    }
    std::printf("%zu %.0f %.1f\n", answer->size(), ms, own_peak_mib());
    return 0;
}

void report(const char* name, std::size_t file_bytes, const HostRun& run, double floor_mib) {
    const std::string head = run.answer_head.substr(0, run.answer_head.find('\n'));
    std::printf("  %-10s file %6.1f MiB  answer %7.1f MiB  %8.0f ms  host peak %7.1f MiB (%5.1f× the file, %5.1f MiB above the floor)\n",
                name, file_bytes / kMiB, run.answer_bytes / kMiB, run.wall_ms, run.peak_mib, run.peak_mib * kMiB / file_bytes,
                run.peak_mib - floor_mib);
    if (run.answer_bytes < 4096) std::printf("             %s\n", head.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--lifted") return lifted_child(args[1]);
    std::string reference;
    if (args.size() == 2 && args[0] == "--reference") reference = args[1];

    const fs::path dir = fs::temp_directory_path() / ("quorvane-run-data-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string host = QUORVANE_CORE_HOST;

    struct Table {
        const char* name;
        std::string csv;
        const char* format = "csv";
    };
    const Table tables[] = {
        {"wide", csv_table(20000, 1000, 0, "")},
        {"at limit", csv_table(1000, 1000, 0, "v")},
        {"long keys", csv_table(10000, 100, 40, "12345")},
        {"json", json_table(100000, 10), "json"},
    };

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("parse_run_data through core-host (load average %.1f %.1f %.1f)\n", load[0], load[1], load[2]);
    const HostRun floor = run_host(host, dir, R"({"id":1,"cmd":"app_info","args":{}})");
    std::printf("  %-10s host peak %.1f MiB\n", "floor", floor.peak_mib);
    for (const Table& table : tables)
        report(table.name, table.csv.size(), run_host(host, dir, parse_line(table.csv, table.format)), floor.peak_mib);

    // The writer alone, without the limits, for the wide file.
    const fs::path wide = dir / "wide.csv";
    write_file(wide, tables[0].csv);
    const fs::path lifted_out = dir / "lifted.txt";
    const bench::ChildRun lifted = bench::run_child({fs::read_symlink("/proc/self/exe").string(), "--lifted", wide.string()}, lifted_out);
    double answer_bytes = 0, lifted_ms = 0, lifted_peak = 0;
    std::sscanf(lifted.output.c_str(), "%lf %lf %lf", &answer_bytes, &lifted_ms, &lifted_peak);
    const double file_mib = tables[0].csv.size() / kMiB;
    std::printf("  wide, limits lifted, in a child of this bench: answer %.1f MiB in %.0f ms, peak %.1f MiB (%.1f× the file, %.2f× file + answer)\n",
                answer_bytes / kMiB, lifted_ms, lifted_peak, lifted_peak / file_mib, lifted_peak / (answer_bytes / kMiB + file_mib));

    if (!reference.empty()) {
        std::printf("reference host %s\n", reference.c_str());
        const HostRun reference_floor = run_host(reference, dir, R"({"id":1,"cmd":"app_info","args":{}})");
        std::printf("  %-10s host peak %.1f MiB\n", "floor", reference_floor.peak_mib);
        for (const Table& table : tables)
            report(table.name, table.csv.size(), run_host(reference, dir, parse_line(table.csv, table.format)), reference_floor.peak_mib);
    }
    fs::remove_all(dir);
    return 0;
}
