#include "core/scripting/bridge.h"

#include <type_traits>
#include <variant>

#include "core/json/writer.h"
#include "core/scripting/js_request.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::scripting {
namespace {

// Appends a JSON string (the writer's escapes), invalid UTF-8 shown with
// replacement characters.
void append_string(std::string& out, std::string_view bytes) {
    if (text::is_valid_utf8(bytes)) {
        json::append_string(out, bytes);
    } else {
        json::append_string(out, text::utf8_lossy(bytes));
    }
}

// The writers below add keys in ascending byte order by hand; the tests
// hold them to it.
void append_key(std::string& out, std::string_view key) {
    append_string(out, key);
    out += ':';
}

void append_rows(std::string& out, const run::HeaderList& rows) {
    out += '[';
    bool first = true;
    for (const auto& [key, value] : rows) {
        if (!first) out += ',';
        first = false;
        out += '{';
        append_key(out, "key");
        append_string(out, key);
        out += ',';
        append_key(out, "value");
        append_string(out, value);
        out += '}';
    }
    out += ']';
}

void append_body(std::string& out, const run::PreparedBody& body) {
    out += '{';
    std::visit(
        [&](const auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, run::NoneBody>) {
                append_key(out, "mode");
                append_string(out, "none");
            } else if constexpr (std::is_same_v<T, run::BytesBody>) {
                append_key(out, "contentType");
                if (b.content_type) {
                    append_string(out, *b.content_type);
                } else {
                    out += "null";
                }
                out += ',';
                append_key(out, "mode");
                append_string(out, "raw");
                out += ',';
                append_key(out, "raw");
                append_string(out, b.content);
            } else if constexpr (std::is_same_v<T, run::FormBody>) {
                append_key(out, "fields");
                append_rows(out, b.fields);
                out += ',';
                append_key(out, "mode");
                append_string(out, "urlencoded");
            } else {
                append_key(out, "fields");
                out += '[';
                bool first = true;
                for (const run::MultipartField& field : b.fields) {
                    if (!first) out += ',';
                    first = false;
                    out += '{';
                    if (const auto* file = std::get_if<run::MultipartFile>(&field)) {
                        append_key(out, "key");
                        append_string(out, file->key);
                        out += ',';
                        append_key(out, "src");
                        append_string(out, file->src);
                        out += ',';
                        append_key(out, "type");
                        append_string(out, "file");
                    } else {
                        const auto& text_field = std::get<run::MultipartText>(field);
                        append_key(out, "key");
                        append_string(out, text_field.key);
                        out += ',';
                        append_key(out, "value");
                        append_string(out, text_field.value);
                    }
                    out += '}';
                }
                out += ']';
                out += ',';
                append_key(out, "mode");
                append_string(out, "formdata");
            }
        },
        body);
    out += '}';
}

run::PreparedBody to_prepared_body(JsBody body) {
    return std::visit(
        [](auto&& b) -> run::PreparedBody {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, JsBodyNone>) {
                return run::NoneBody{};
            } else if constexpr (std::is_same_v<T, JsBodyRaw>) {
                return run::BytesBody{std::move(b.raw), std::move(b.content_type)};
            } else if constexpr (std::is_same_v<T, JsBodyUrlencoded>) {
                run::FormBody form;
                for (JsKeyValue& row : b.fields)
                    form.fields.emplace_back(std::move(row.key), std::move(row.value));
                return form;
            } else {
                run::MultipartBody multipart;
                for (JsFormField& row : b.fields) {
                    if (row.type && *row.type == "file") {
                        multipart.fields.emplace_back(run::MultipartFile{
                            std::move(row.key), row.src ? std::move(*row.src) : std::string()});
                    } else {
                        multipart.fields.emplace_back(
                            run::MultipartText{std::move(row.key), std::move(row.value)});
                    }
                }
                return multipart;
            }
        },
        std::move(body));
}

}  // namespace

std::string bridge_to_js(const run::PreparedRequest& request) {
    std::string out = "{";
    append_key(out, "body");
    append_body(out, request.body);
    out += ',';
    append_key(out, "headers");
    append_rows(out, request.headers);
    out += ',';
    append_key(out, "method");
    append_string(out, request.method);
    out += ',';
    append_key(out, "url");
    append_string(out, request.url);
    out += '}';
    return out;
}

std::string bridge_from_js(const run::HttpResponse& response) {
    std::string out = "{";
    append_key(out, "body");
    append_string(out, response.body);
    out += ',';
    append_key(out, "code");
    out += std::to_string(response.status);
    out += ',';
    append_key(out, "headers");
    append_rows(out, response.headers);
    out += ',';
    append_key(out, "responseTime");
    out += std::to_string(response.time_ms);
    out += ',';
    append_key(out, "size");
    out += std::to_string(response.size_bytes);
    out += ',';
    append_key(out, "status");
    append_string(out, response.status_text);
    out += '}';
    return out;
}

Result<run::PreparedRequest, std::string> js_request_to_prepared(std::string_view text) {
    JsRequest read = QV_TRY(read_js_request(text));
    run::PreparedRequest request;
    request.method = text::to_upper_unicode(read.method);
    request.url = std::move(read.url);
    for (JsKeyValue& row : read.headers)
        request.headers.emplace_back(std::move(row.key), std::move(row.value));
    request.body = to_prepared_body(std::move(read.body));
    return request;
}

}  // namespace quorvane::scripting
