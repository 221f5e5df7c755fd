#pragma once
// multipart/form-data bodies (RFC 7578) whose file parts are streamed from
// disk while the request goes out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/http/executor_error.h"
#include "core/http/file_thread.h"
#include "core/run/prepared_request.h"

namespace quorvane::http {

// Where a form's files are opened, read and closed: on `thread` when there
// is one, else on the caller's. `before_call` sees the src of each file
// before it is opened and before each piece of it is read; a test holds it
// to stand for a file that does not answer.
struct FileAccess {
    std::shared_ptr<FileThread> thread;
    std::function<void(const std::string& src)> before_call;
};

// A built form: the part heads as text and the files already open. The
// files stay open until the form is dropped, so a redirect that repeats the
// body reads them again from the start. A form built with a file thread has
// its files read and closed there, never on the thread that sends it.
class MultipartForm {
  public:
    MultipartForm() = default;
    MultipartForm(const MultipartForm&) = delete;
    MultipartForm& operator=(const MultipartForm&) = delete;
    ~MultipartForm();

    const std::string& boundary() const { return boundary_; }
    std::string content_type() const { return "multipart/form-data; boundary=" + boundary_; }
    // Every file is a regular one whose size was taken as it was opened.
    std::uint64_t content_length() const;

    // One pass over the body. read() fills at most `size` bytes and gives 0
    // at the end; a file that ends before the size it had when it was opened
    // is an error, since the declared length could no longer be met. With a
    // file thread, a file is read there a piece ahead of what is handed out,
    // and read() gives kWait while the next piece is still being read:
    // `wake` is then called, on that thread, once it is in.
    class Reader {
      public:
        static constexpr std::size_t kWait = static_cast<std::size_t>(-1);
        explicit Reader(std::shared_ptr<const MultipartForm> form, std::function<void()> wake = {})
            : form_(std::move(form)), wake_(std::move(wake)) {}
        Result<std::size_t, std::string> read(char* out, std::size_t size);

        struct Piece;

      private:
        void read_ahead();
        void next_segment();

        std::shared_ptr<const MultipartForm> form_;
        std::function<void()> wake_;
        std::size_t segment_ = 0;
        std::uint64_t offset_ = 0;  // handed out of the current segment
        std::string held_;          // read from the current file, not yet handed out
        std::size_t held_from_ = 0;
        std::shared_ptr<Piece> ahead_;  // the file's next bytes, being read
    };

  private:
    struct Segment {
        std::string text;  // used when fd < 0
        int fd = -1;
        std::uint64_t size = 0;
        std::string src;
    };
    friend Result<std::shared_ptr<MultipartForm>, ExecutorError> build_multipart_form(
        const std::vector<run::MultipartField>&, bool, FileAccess);

    std::string boundary_;
    std::vector<Segment> segments_;
    FileAccess files_;
};

// Opens the form's files one at a time in field order, blocking: on the
// thread of `files` when it has one, which then reads and closes them too.
// Fails with LocalFile, or File for a blank src, a file that cannot be
// opened or one that is not a regular file (a directory, a FIFO, a device:
// such a file can block its reader for ever or never end); files opened
// before a failure are closed unread.
Result<std::shared_ptr<MultipartForm>, ExecutorError> build_multipart_form(
    const std::vector<run::MultipartField>& fields, bool refuse_local_files, FileAccess files = {});

// The file name a part carries for `src`: its last component, split at "/"
// and "\\" alike since the paths come from Windows users too; none for a
// path without one (empty, or ending in "..").
std::optional<std::string> multipart_file_name(std::string_view src);
// The media type guessed from the extension of that last component.
std::string_view multipart_media_type(std::string_view src);

}  // namespace quorvane::http
