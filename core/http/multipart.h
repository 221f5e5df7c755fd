#pragma once
// multipart/form-data bodies (RFC 7578) whose file parts are streamed from
// disk while the request goes out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/http/executor_error.h"
#include "core/run/prepared_request.h"

namespace quorvane::http {

// A built form: the part heads as text and the files already open. The
// files stay open until the form is dropped, so a redirect that repeats the
// body reads them again from the start.
class MultipartForm {
  public:
    MultipartForm() = default;
    MultipartForm(const MultipartForm&) = delete;
    MultipartForm& operator=(const MultipartForm&) = delete;
    ~MultipartForm();

    const std::string& boundary() const { return boundary_; }
    std::string content_type() const { return "multipart/form-data; boundary=" + boundary_; }
    // Known when every file's size is known.
    std::optional<std::uint64_t> content_length() const;

    // One pass over the body. read() fills at most `size` bytes and gives 0
    // at the end; a file that ends before the size it had when it was opened
    // is an error, since the declared length could no longer be met.
    class Reader {
      public:
        explicit Reader(const MultipartForm& form) : form_(&form) {}
        Result<std::size_t, std::string> read(char* out, std::size_t size);

      private:
        const MultipartForm* form_;
        std::size_t segment_ = 0;
        std::uint64_t offset_ = 0;
    };

  private:
    struct Segment {
        std::string text;  // used when fd < 0
        int fd = -1;
        std::optional<std::uint64_t> size;
        std::string src;
    };
    friend Result<std::shared_ptr<MultipartForm>, ExecutorError> build_multipart_form(
        const std::vector<run::MultipartField>&, bool);

    std::string boundary_;
    std::vector<Segment> segments_;
};

// Opens the form's files one at a time in field order (blocking: run it on
// a blocking pool). Fails with LocalFile, or File for a blank or unreadable
// src; files opened before a failure are closed unread.
Result<std::shared_ptr<MultipartForm>, ExecutorError> build_multipart_form(
    const std::vector<run::MultipartField>& fields, bool refuse_local_files);

// The file name a part carries for `src`: its last component, split at "/"
// and "\\" alike since the paths come from Windows users too; none for a
// path without one (empty, or ending in "..").
std::optional<std::string> multipart_file_name(std::string_view src);
// The media type guessed from the extension of that last component.
std::string_view multipart_media_type(std::string_view src);

}  // namespace quorvane::http
