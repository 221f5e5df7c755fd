#include "core/http/multipart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "core/http/media_types.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::http {
namespace {

// Files are read in pieces of this size, one piece ahead of what goes out,
// so that memory stays flat whatever a file's size and the file thread is
// asked once for every piece.
constexpr std::size_t kFilePiece = 64 * 1024;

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

// A piece of a file as the file thread read it.
struct MultipartForm::Reader::Piece {
    std::mutex mutex;
    bool done = false;
    bool awaited = false;  // read() found it not done: wake the reader
    std::string bytes;     // empty at the file's end
    std::string error;     // when the read failed
};

namespace {

void read_piece(MultipartForm::Reader::Piece& piece, const FileAccess& files, int fd, std::uint64_t offset,
                std::size_t length, const std::string& src, const std::function<void()>& wake) {
    if (files.before_call) files.before_call(src);
    std::string bytes(length, '\0');
    ssize_t got = 0;
    do {
        got = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    std::string error;
    if (got < 0) {
        error = "could not read `" + src + "`: " + std::strerror(errno);
        bytes.clear();
    } else {
        bytes.resize(static_cast<std::size_t>(got));
    }
    bool awaited = false;
    {
        std::lock_guard lock(piece.mutex);
        piece.bytes = std::move(bytes);
        piece.error = std::move(error);
        piece.done = true;
        awaited = piece.awaited;
    }
    if (awaited && wake) wake();
}

}  // namespace

MultipartForm::~MultipartForm() {
    std::vector<int> fds;
    for (const Segment& s : segments_) {
        if (s.fd >= 0) fds.push_back(s.fd);
    }
    if (fds.empty()) return;
    // Closing can wait on a mount as reading can.
    auto close_all = [fds = std::move(fds)] {
        for (int fd : fds)
            ::close(fd);
    };
    if (files_.thread) {
        files_.thread->post(std::move(close_all));
    } else {
        close_all();
    }
}

std::uint64_t MultipartForm::content_length() const {
    std::uint64_t total = 0;
    for (const Segment& s : segments_)
        total += s.fd < 0 ? s.text.size() : s.size;
    return total;
}

void MultipartForm::Reader::next_segment() {
    ++segment_;
    offset_ = 0;
    held_.clear();
    held_from_ = 0;
    ahead_.reset();
}

// Asks for the bytes after those held, up to a piece; on the file thread,
// or at once without one.
void MultipartForm::Reader::read_ahead() {
    const Segment& s = form_->segments_[segment_];
    const std::uint64_t from = offset_ + (held_.size() - held_from_);
    if (from >= s.size) return;
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kFilePiece, s.size - from));
    ahead_ = std::make_shared<Piece>();
    const FileAccess& files = form_->files_;
    if (!files.thread) return read_piece(*ahead_, files, s.fd, from, length, s.src, {});
    // The job holds the form, so that its descriptor stays open while it runs.
    files.thread->post([form = form_, piece = ahead_, segment = segment_, from, length, wake = wake_] {
        const Segment& file = form->segments_[segment];
        read_piece(*piece, form->files_, file.fd, from, length, file.src, wake);
    });
}

Result<std::size_t, std::string> MultipartForm::Reader::read(char* out, std::size_t size) {
    const std::vector<Segment>& segments = form_->segments_;
    std::size_t filled = 0;
    while (filled < size && segment_ < segments.size()) {
        const Segment& s = segments[segment_];
        if (s.fd < 0) {
            const std::size_t n = std::min<std::size_t>(size - filled, s.text.size() - offset_);
            std::memcpy(out + filled, s.text.data() + offset_, n);
            filled += n;
            offset_ += n;
            if (offset_ == s.text.size()) next_segment();
            continue;
        }
        if (held_from_ == held_.size()) {
            if (offset_ == s.size) {
                next_segment();
                continue;
            }
            if (!ahead_) read_ahead();
            {
                std::lock_guard lock(ahead_->mutex);
                if (!ahead_->done) {
                    ahead_->awaited = true;
                    return filled > 0 ? filled : kWait;
                }
            }
            std::shared_ptr<Piece> piece = std::move(ahead_);
            if (!piece->error.empty()) return fail(std::move(piece->error));
            if (piece->bytes.empty()) return fail("`" + s.src + "` became shorter while it was sent");
            held_ = std::move(piece->bytes);
            held_from_ = 0;
            // The next piece is read while this one goes out.
            read_ahead();
        }
        const std::size_t n = std::min(size - filled, held_.size() - held_from_);
        std::memcpy(out + filled, held_.data() + held_from_, n);
        filled += n;
        held_from_ += n;
        offset_ += n;
        if (offset_ == s.size) next_segment();
        // A file's bytes are handed on at once rather than topped up.
        break;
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
    const std::vector<run::MultipartField>& fields, bool refuse_local_files, FileAccess files) {
    auto form = std::make_shared<MultipartForm>();
    form->files_ = std::move(files);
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
        if (form->files_.before_call) form->files_.before_call(f.src);
        // Without O_NONBLOCK a FIFO with no writer blocks the open for
        // ever; with it nothing waits, and the type is checked on what was
        // opened, so that the path cannot change in between.
        int fd = -1;
        do {
            fd = ::open(f.src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return fail(ExecutorError::file(f.key, f.src, std::strerror(errno)));
        struct stat st {};
        const bool stated = ::fstat(fd, &st) == 0;
        const int stat_error = errno;
        if (!stated || !S_ISREG(st.st_mode)) {
            form->segments_.push_back({{}, fd, 0, f.src});  // closed with the form
            const std::string reason = !stated               ? std::strerror(stat_error)
                                       : S_ISDIR(st.st_mode) ? std::strerror(EISDIR)
                                                             : "not a regular file";
            return fail(ExecutorError::file(f.key, f.src, reason));
        }
        head += "content-disposition: form-data; name=\"" + escape_quoted(f.key) + "\"";
        if (auto name = multipart_file_name(f.src)) head += "; filename=\"" + escape_quoted(*name) + "\"";
        head += "\r\ncontent-type: ";
        head += multipart_media_type(f.src);
        head += "\r\n\r\n";
        form->segments_.push_back({std::move(head), -1, 0, {}});
        head.clear();
        form->segments_.push_back({{}, fd, static_cast<std::uint64_t>(st.st_size), f.src});
        head = "\r\n";
    }
    head += "--" + form->boundary_ + "--\r\n";
    form->segments_.push_back({std::move(head), -1, 0, {}});
    return form;
}

}  // namespace quorvane::http
