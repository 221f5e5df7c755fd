#include "core/http/multipart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/http/media_types.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::http {
namespace {

// Files are read in these steps so that memory stays flat whatever a file's
// size.
constexpr std::size_t kFileChunk = 4096;

std::string new_boundary() {
    std::random_device rd;
    std::mt19937_64 gen((std::uint64_t{rd()} << 32) ^ rd());
    char buf[80];
    std::snprintf(buf, sizeof buf, "%016" PRIx64 "-%016" PRIx64 "-%016" PRIx64 "-%016" PRIx64, gen(), gen(),
                  gen(), gen());
    return buf;
}

// Quotes a name the way browsers do, so that a quote or a line break in a
// key cannot end the part head early.
std::string escape_quoted(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

std::vector<std::string_view> components(std::string_view src) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= src.size(); ++i) {
        if (i == src.size() || src[i] == '/' || src[i] == '\\') {
            std::string_view part = src.substr(start, i - start);
            if (!part.empty() && part != ".") out.push_back(part);
            start = i + 1;
        }
    }
    return out;
}

std::optional<std::string_view> last_component(std::string_view src) {
    auto parts = components(src);
    if (parts.empty() || parts.back() == "..") return std::nullopt;
    return parts.back();
}

}  // namespace

MultipartForm::~MultipartForm() {
    for (Segment& s : segments_) {
        if (s.fd >= 0) ::close(s.fd);
    }
}

std::optional<std::uint64_t> MultipartForm::content_length() const {
    std::uint64_t total = 0;
    for (const Segment& s : segments_) {
        if (s.fd < 0) {
            total += s.text.size();
        } else if (s.size) {
            total += *s.size;
        } else {
            return std::nullopt;
        }
    }
    return total;
}

Result<std::size_t, std::string> MultipartForm::Reader::read(char* out, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size && segment_ < form_->segments_.size()) {
        const Segment& s = form_->segments_[segment_];
        if (s.fd < 0) {
            const std::size_t n = std::min<std::size_t>(size - filled, s.text.size() - offset_);
            std::memcpy(out + filled, s.text.data() + offset_, n);
            filled += n;
            offset_ += n;
            if (offset_ == s.text.size()) {
                ++segment_;
                offset_ = 0;
            }
            continue;
        }
        std::size_t want = std::min(size - filled, kFileChunk);
        if (s.size) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *s.size - offset_));
        ssize_t got = 0;
        if (want > 0) {
            do {
                got = ::pread(s.fd, out + filled, want, static_cast<off_t>(offset_));
            } while (got < 0 && errno == EINTR);
            if (got < 0) return fail("could not read `" + s.src + "`: " + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
        offset_ += static_cast<std::uint64_t>(got);
        const bool sized_done = s.size && offset_ == *s.size;
        if (got == 0 && s.size && !sized_done)
            return fail("`" + s.src + "` became shorter while it was sent");
        if (sized_done || got == 0) {
            ++segment_;
            offset_ = 0;
        }
        // A file chunk is handed on at once rather than topped up.
        if (got > 0) break;
    }
    return filled;
}

std::optional<std::string> multipart_file_name(std::string_view src) {
    auto last = last_component(src);
    if (!last) return std::nullopt;
    return text::utf8_lossy(*last);
}

std::string_view multipart_media_type(std::string_view src) {
    auto last = last_component(src);
    if (!last) return "application/octet-stream";
    const auto dot = last->rfind('.');
    // A leading dot alone (".profile") names the file, not its extension.
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    return media_type_for_extension(last->substr(dot + 1));
}

Result<std::shared_ptr<MultipartForm>, ExecutorError> build_multipart_form(
    const std::vector<run::MultipartField>& fields, bool refuse_local_files) {
    auto form = std::make_shared<MultipartForm>();
    form->boundary_ = new_boundary();
    const std::string dash = "--" + form->boundary_ + "\r\n";
    std::string head;
    for (const run::MultipartField& field : fields) {
        head += dash;
        if (const auto* t = std::get_if<run::MultipartText>(&field)) {
            head += "content-disposition: form-data; name=\"" + escape_quoted(t->key) + "\"\r\n\r\n";
            head += t->value;
            head += "\r\n";
            continue;
        }
        const auto& f = std::get<run::MultipartFile>(field);
        if (refuse_local_files) return fail(ExecutorError::local_file(f.key));
        if (text::trim_unicode_whitespace(f.src).empty()) {
            return fail(ExecutorError::file(f.key, f.src, "no file chosen"));
        }
        int fd = -1;
        do {
            fd = ::open(f.src.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return fail(ExecutorError::file(f.key, f.src, std::strerror(errno)));
        struct stat st {};
        std::optional<std::uint64_t> size;
        if (::fstat(fd, &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                ::close(fd);
                return fail(ExecutorError::file(f.key, f.src, std::strerror(EISDIR)));
            }
            if (S_ISREG(st.st_mode)) size = static_cast<std::uint64_t>(st.st_size);
        }
        head += "content-disposition: form-data; name=\"" + escape_quoted(f.key) + "\"";
        if (auto name = multipart_file_name(f.src)) head += "; filename=\"" + escape_quoted(*name) + "\"";
        head += "\r\ncontent-type: ";
        head += multipart_media_type(f.src);
        head += "\r\n\r\n";
        form->segments_.push_back({std::move(head), -1, std::nullopt, {}});
        head.clear();
        form->segments_.push_back({{}, fd, size, f.src});
        head = "\r\n";
    }
    head += "--" + form->boundary_ + "--\r\n";
    form->segments_.push_back({std::move(head), -1, std::nullopt, {}});
    return form;
}

}  // namespace quorvane::http
