#pragma once
// JSON forms of the prepared request, its body and multipart fields.
//
// The body is adjacently tagged ({"mode":"bytes","value":{...}}), which the
// generic machinery does not cover, so it has its own codec; a "value" met
// before its "mode" is held and read once the mode is known. Multipart
// fields are untagged: a two-string array is a text field, an object a file.

#include <array>
#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/run/prepared_request.h"

namespace quorvane {

template <>
struct json::Record<run::MultipartText> {
    static constexpr std::string_view expecting = "tuple variant MultipartField::Text";
    static constexpr Forms forms = Forms::array_only;
    static constexpr auto fields = std::tuple{
        json::required("key", &run::MultipartText::key),
        json::required("value", &run::MultipartText::value),
    };
};

template <>
struct json::Record<run::MultipartFile> {
    static constexpr std::string_view expecting = "struct variant MultipartField::File";
    static constexpr Forms forms = Forms::object_only;
    static constexpr auto fields = std::tuple{
        json::required("key", &run::MultipartFile::key),
        json::required("src", &run::MultipartFile::src),
    };
};

template <>
struct json::Untagged<run::MultipartField> {
    static constexpr std::string_view name = "MultipartField";
};

template <>
struct json::Record<run::BytesBody> {
    static constexpr std::string_view expecting = "struct variant PreparedBody::Bytes";
    static constexpr Forms forms = Forms::object_only;
    static constexpr auto fields = std::tuple{
        json::required("content", &run::BytesBody::content).with<json::Base64>(),
        json::optional("contentType", &run::BytesBody::content_type),
    };
};

// Read from stored text, a JSON value or a held value (the three sources of
// sources.h); the definitions are instantiated for those three.
template <>
struct json::Codec<run::PreparedBody> {
    static constexpr std::string_view expecting = "adjacently tagged enum PreparedBody";
    static constexpr std::array<std::string_view, 4> modes{"none", "bytes", "form", "multipart"};

    template <class Src>
    static Result<run::PreparedBody, Error> read(Src src);
    static void write(Writer& w, const run::PreparedBody& body);

    // The page's form, the modes in the order above.
    static constexpr std::string_view typescript_name = "PreparedBody";
    static constexpr std::string_view typescript =
        "\n  | { mode: 'none' }"
        "\n  | { mode: 'bytes'; value: PreparedBodyBytes }"
        "\n  | { mode: 'form'; value: [string, string][] }"
        "\n  | { mode: 'multipart'; value: MultipartField[] }";
    using typescript_uses =
        std::tuple<std::type_identity<run::BytesBody>, std::type_identity<run::MultipartField>>;
};

template <>
struct json::Record<run::PreparedRequest> {
    static constexpr std::string_view expecting = "struct PreparedRequest";
    static constexpr auto fields = std::tuple{
        json::required("method", &run::PreparedRequest::method),
        json::required("url", &run::PreparedRequest::url),
        json::required("headers", &run::PreparedRequest::headers),
        json::required("body", &run::PreparedRequest::body),
    };
};

}  // namespace quorvane
