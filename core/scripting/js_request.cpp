#include "core/scripting/js_request.h"

#include "core/scripting/record_reader.h"

namespace quorvane::scripting {
namespace {

using reader::ContentSource;
using reader::JsonSource;
using reader::ReadResult;
using reader::ReadStatus;
using reader::RecordShape;

const RecordShape kRequestShape{
    "struct JsRequest", "struct JsRequest with 4 elements", {"method", "url", "headers", "body"}, 2};
const RecordShape kKeyValueShape{
    "struct JsKeyValue", "struct JsKeyValue with 2 elements", {"key", "value"}, 2};
const RecordShape kFormFieldShape{
    "struct JsFormField", "struct JsFormField with 4 elements", {"key", "value", "type", "src"}, 1};
const RecordShape kRawShape{
    "struct variant JsBody::Raw", "struct variant JsBody::Raw with 2 elements", {"raw", "contentType"}, 1};
const RecordShape kUrlencodedShape{
    "struct variant JsBody::Urlencoded", "struct variant JsBody::Urlencoded with 1 element", {"fields"}, 1};
const RecordShape kFormdataShape{
    "struct variant JsBody::Formdata", "struct variant JsBody::Formdata with 1 element", {"fields"}, 1};

template <class T>
ReadStatus assign(ReadResult<T> value, T& out) {
    if (!value.ok()) return fail(std::move(value).error());
    out = std::move(*value);
    return Unit{};
}

template <class Source>
ReadStatus read_key_value(Source& source, JsKeyValue& out) {
    return source.record(kKeyValueShape, [&](std::size_t field, Source& s) -> ReadStatus {
        return field == 0 ? assign(s.string(), out.key) : assign(s.string(), out.value);
    });
}

template <class Source>
ReadStatus read_key_values(Source& source, std::vector<JsKeyValue>& out) {
    return source.sequence([&](Source& s) -> ReadStatus {
        JsKeyValue row;
        QV_TRY(read_key_value(s, row));
        out.push_back(std::move(row));
        return Unit{};
    });
}

ReadStatus read_form_fields(ContentSource& source, std::vector<JsFormField>& out) {
    return source.sequence([&](ContentSource& s) -> ReadStatus {
        JsFormField row;
        QV_TRY(s.record(kFormFieldShape, [&](std::size_t field, ContentSource& f) -> ReadStatus {
            switch (field) {
                case 0:
                    return assign(f.string(), row.key);
                case 1:
                    return assign(f.string(), row.value);
                case 2:
                    return assign(f.optional_string(), row.type);
                default:
                    return assign(f.optional_string(), row.src);
            }
        }));
        out.push_back(std::move(row));
        return Unit{};
    });
}

ReadResult<JsBody> read_body(JsonSource& source) {
    auto tagged = QV_TRY(
        source.tagged("mode", {"none", "raw", "urlencoded", "formdata"}, "internally tagged enum JsBody"));
    ContentSource rest(tagged.rest);
    switch (tagged.variant) {
        case 0:
            QV_TRY(rest.unit());
            return JsBody{JsBodyNone{}};
        case 1: {
            JsBodyRaw raw;
            QV_TRY(rest.record(kRawShape, [&](std::size_t field, ContentSource& f) -> ReadStatus {
                return field == 0 ? assign(f.string(), raw.raw)
                                  : assign(f.optional_string(), raw.content_type);
            }));
            return JsBody{std::move(raw)};
        }
        case 2: {
            JsBodyUrlencoded form;
            QV_TRY(rest.record(kUrlencodedShape, [&](std::size_t, ContentSource& f) -> ReadStatus {
                return read_key_values(f, form.fields);
            }));
            return JsBody{std::move(form)};
        }
        default: {
            JsBodyFormdata form;
            QV_TRY(rest.record(kFormdataShape, [&](std::size_t, ContentSource& f) -> ReadStatus {
                return read_form_fields(f, form.fields);
            }));
            return JsBody{std::move(form)};
        }
    }
}

}  // namespace

Result<JsRequest, std::string> read_js_request(std::string_view text) {
    JsonSource source(text);
    JsRequest request;
    ReadStatus read = source.record(kRequestShape, [&](std::size_t field, JsonSource& s) -> ReadStatus {
        switch (field) {
            case 0:
                return assign(s.string(), request.method);
            case 1:
                return assign(s.string(), request.url);
            case 2:
                return read_key_values(s, request.headers);
            default:
                return assign(read_body(s), request.body);
        }
    });
    if (read.ok()) read = source.end();
    if (!read.ok()) return fail(read.error().text());
    return request;
}

}  // namespace quorvane::scripting
