#pragma once
// The request as it was sent: what the executor puts on the wire and what
// the run record shows the user afterwards.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorvane::run {

// One header (or URL-encoded form field) as sent; names may repeat and the
// order is the order on the wire.
using HeaderPair = std::pair<std::string, std::string>;
using HeaderList = std::vector<HeaderPair>;

// A multipart text field: key and value.
struct MultipartText {
    std::string key;
    std::string value;
    friend bool operator==(const MultipartText&, const MultipartText&) = default;
};

// A multipart file field: the file at `src` is streamed as the value.
struct MultipartFile {
    std::string key;
    std::string src;
    friend bool operator==(const MultipartFile&, const MultipartFile&) = default;
};

// Untagged in JSON: a two-string array is Text, an object is File.
using MultipartField = std::variant<MultipartText, MultipartFile>;

struct NoneBody {
    friend bool operator==(const NoneBody&, const NoneBody&) = default;
};

struct BytesBody {
    std::string content;  // octets
    std::optional<std::string> content_type;
    friend bool operator==(const BytesBody&, const BytesBody&) = default;
};

// Sent as application/x-www-form-urlencoded.
struct FormBody {
    HeaderList fields;
    friend bool operator==(const FormBody&, const FormBody&) = default;
};

struct MultipartBody {
    std::vector<MultipartField> fields;
    friend bool operator==(const MultipartBody&, const MultipartBody&) = default;
};

// The alternative index is the variant's index: none 0, bytes 1, form 2,
// multipart 3. A default-constructed body is none.
using PreparedBody = std::variant<NoneBody, BytesBody, FormBody, MultipartBody>;

struct PreparedRequest {
    std::string method;
    std::string url;  // full URL, query included
    HeaderList headers;
    PreparedBody body;
    // Which row of `headers` the request's own authentication added (its
    // bearer, basic or API key header), if any. That credential is not sent
    // on to another origin after a redirect, whatever its name. Not part of
    // the record's JSON: a request read back or built by a script has none.
    std::optional<std::size_t> auth_header = std::nullopt;
    friend bool operator==(const PreparedRequest&, const PreparedRequest&) = default;
};

}  // namespace quorvane::run
