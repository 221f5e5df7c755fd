/*
 * Reads, checks and writes the server settings file. Loading falls back to the built-in address
 * when the file gives no usable settings, while saving reports each failure up to the rename as
 * text. A save goes through a temporary file in a fixed order of write, sync, rename and directory
 * sync. The temporary name is fixed too, so saves to the same path must not overlap; ServerSession
 * ensures this with its settings_write_mutex_.
 */
#include "core/server/session/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/server/records/answers.h"
#include "core/server/session/build_settings.h"
#include "core/text/unicode.h"
#include "core/url/url.h"

namespace quorvane::server::session {
namespace {

std::string os_error_text(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string default_base_url() {
    auto parsed = parse_base_url(default_server_url());
    // A built-in address that does not parse is used as it stands, so loading always has some text
    // to fall back on.
    return parsed.ok() ? std::move(parsed).value() : std::string(default_server_url());
}

Status<std::string> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        // write may take only part of the text: if it accepts 60 of 100 bytes, the next round
        // sends the remaining 40.
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return Unit{};
}

// The temporary file written whole and on disk before it replaces anything.
Status<std::string> write_synced(const std::filesystem::path& file, std::string_view text) {
    // O_TRUNC clears whatever an interrupted save left under this name.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(os_error_text(errno));
    Status<std::string> wrote = write_all(fd, text);
    // The data must be on disk before the caller renames, or a crash could leave the final name on
    // an incomplete file.
    if (wrote.ok() && ::fsync(fd) != 0) wrote = fail(os_error_text(errno));
    // close stands first in the condition so that it runs even after a failed write; its own error
    // is kept only when there is no earlier one.
    if (::close(fd) != 0 && wrote.ok()) wrote = fail(os_error_text(errno));
    return wrote;
}

// Makes the rename itself durable. The new file is in place whatever this
// gives, so a failure here is not the save's failure.
void sync_directory(const std::filesystem::path& dir) {
    // A bare file name has an empty parent path, which open would reject, so the current directory
    // is used.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

}  // namespace

Result<std::string, InvalidServerUrl> parse_base_url(std::string_view input) {
    std::string_view trimmed = text::trim_unicode_whitespace(input);
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    auto parsed = url::parse_url(trimmed);
    if (!parsed.ok()) return fail(InvalidServerUrl{});
    const url::Url& u = parsed.value();
    const bool web = u.scheme == "http" || u.scheme == "https";
    if (!web || u.host_kind == url::HostKind::None || u.host.empty() || u.query || u.fragment)
        return fail(InvalidServerUrl{});
    return std::string(trimmed);
}

ServerSettings load_server_settings(const std::filesystem::path& path) {
    ServerSettings defaults{default_base_url(), std::nullopt};
    std::ifstream in(path, std::ios::binary);
    if (!in) return defaults;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return defaults;
    auto read = json::decode<ServerSettings>(bytes, records::kAnswerReadOptions);
    // A file that does not decode loses its user as well, even if that part was readable.
    if (!read.ok()) return defaults;
    ServerSettings settings = std::move(read).value();
    if (!settings.base_url) settings.base_url = std::move(defaults.base_url);
    return settings;
}

Status<std::string> save_server_settings(const std::filesystem::path& path, const ServerSettings& settings) {
    const std::filesystem::path dir = path.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail(os_error_text(ec.value()));
    }
    const std::string text = json::to_pretty(settings);
    std::filesystem::path temporary = path;
    // Staying in the same directory keeps the rename within one file system, which rename needs to
    // replace the file in one step.
    temporary += ".tmp";
    if (auto wrote = write_synced(temporary, text); !wrote.ok()) return wrote;
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(os_error_text(errno));
    sync_directory(dir);
    return Unit{};
}

}  // namespace quorvane::server::session
