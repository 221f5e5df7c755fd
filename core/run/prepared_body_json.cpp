/*
 * Reads and writes a request body as a mode name plus the content that belongs to it. The mode
 * decides the content's type, so both the object and the array reader settle it first and then
 * share one content reader. In an object the content may come first; it is then buffered and
 * replayed once the mode is known. The writer puts the mode first, which spares that buffering on
 * the way back.
 */
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/run/prepared_request_json.h"

namespace quorvane::json {
namespace {

using run::PreparedBody;
using BodyCodec = Codec<PreparedBody>;

// The order must match both BodyCodec::modes and the alternatives of PreparedBody: reading uses
// the position in modes, writing the variant's index. "form" is 2 in all three.
enum Mode : std::size_t { kNone, kBytes, kForm, kMultipart };

// The content under "value" for the mode already read.
template <class Src>
Result<PreparedBody, Error> read_content(std::size_t mode, Src src) {
    switch (mode) {
        case kNone:
            // A value given with mode none must be null.
            if (QV_TRY(src.take_null())) return PreparedBody(run::NoneBody{});
            return fail(src.invalid_type("unit variant PreparedBody::None"));
        case kBytes:
            return PreparedBody(QV_TRY(Codec<run::BytesBody>::read(src)));
        case kForm:
            return PreparedBody(run::FormBody{QV_TRY(Codec<run::HeaderList>::read(src))});
        default:
            break;
    }
    return PreparedBody(run::MultipartBody{QV_TRY(Codec<std::vector<run::MultipartField>>::read(src))});
}

template <class Obj>
Result<PreparedBody, Error> read_object(Obj& obj) {
    std::optional<std::size_t> mode;
    std::optional<Buffered> held;
    std::optional<PreparedBody> body;
    bool value_seen = false;
    for (;;) {
        auto key = QV_TRY(obj.next_key());
        if (!key) break;
        // The key's text lasts only until the scanner reads the next string.
        if (*key == "mode") {
            if (mode) return fail(duplicate_field("mode"));
            auto src = QV_TRY(obj.value());
            mode = QV_TRY(src.unit_enum(BodyCodec::modes));
            // For `{"value":[["a","b"]],"mode":"form"}` the pairs were held untyped and are read
            // as a header list only now.
            if (held) {
                body = QV_TRY(read_content(*mode, BufSrc(*held)));
                held.reset();
            }
        } else if (*key == "value") {
            // A separate flag is needed because held is emptied after the replay and so can't show
            // that a value was met.
            if (value_seen) return fail(duplicate_field("value"));
            value_seen = true;
            if (mode) {
                auto src = QV_TRY(obj.value());
                body = QV_TRY(read_content(*mode, src));
            } else {
                held = QV_TRY(obj.buffer_value());
            }
        } else {
            QV_TRY(obj.skip_value());
        }
    }
    if (!mode) return fail(missing_field("mode"));
    if (!value_seen) {
        // `{"mode":"none"}` is complete by itself; the other modes need content.
        if (*mode == kNone) return PreparedBody(run::NoneBody{});
        return fail(missing_field("value"));
    }
    // Both keys were seen, and whichever came second filled body.
    return std::move(*body);
}

// [mode, value]: here the mode is a name only, never the one-key object.
template <class Arr>
Result<PreparedBody, Error> read_array(Arr& arr) {
    if (!QV_TRY(arr.next())) return fail(invalid_length(0, BodyCodec::expecting));
    std::size_t mode = QV_TRY(arr.element().visit_str(
        "variant identifier", [](std::string_view name) -> Result<std::size_t, Error> {
            for (std::size_t i = 0; i < BodyCodec::modes.size(); ++i)
                if (BodyCodec::modes[i] == name) return i;
            return fail(unknown_variant(name, BodyCodec::modes));
        }));
    // Two elements are needed even for none: `["none"]` fails with length 1, `["none",null]`
    // reads.
    if (!QV_TRY(arr.next())) return fail(invalid_length(1, BodyCodec::expecting));
    return read_content(mode, arr.element());
}

}  // namespace

template <class Src>
Result<PreparedBody, Error> Codec<PreparedBody>::read(Src src) {
    return src.template read_struct<PreparedBody>(
        expecting, [](auto& obj) { return read_object(obj); }, [](auto& arr) { return read_array(arr); });
}

// The template is defined in this source file, so a further source type needs its own line here to
// link.
template Result<PreparedBody, Error> Codec<PreparedBody>::read<TextSrc>(TextSrc);
template Result<PreparedBody, Error> Codec<PreparedBody>::read<ValueSrc>(ValueSrc);
template Result<PreparedBody, Error> Codec<PreparedBody>::read<BufSrc>(BufSrc);

void Codec<PreparedBody>::write(Writer& w, const PreparedBody& body) {
    w.begin_object();
    w.key("mode");
    w.string(modes[body.index()]);
    std::visit(
        [&](const auto& content) {
            using C = std::decay_t<decltype(content)>;
            // NoneBody matches no branch, so its object has only the mode, which read_object
            // accepts.
            if constexpr (std::is_same_v<C, run::BytesBody>) {
                w.key("value");
                Codec<run::BytesBody>::write(w, content);
            } else if constexpr (std::is_same_v<C, run::FormBody>) {
                w.key("value");
                Codec<run::HeaderList>::write(w, content.fields);
            } else if constexpr (std::is_same_v<C, run::MultipartBody>) {
                w.key("value");
                Codec<std::vector<run::MultipartField>>::write(w, content.fields);
            }
        },
        body);
    w.end_object();
}

}  // namespace quorvane::json
