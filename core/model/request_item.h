#pragma once
// One HTTP request of a project, and its TLS setting. The setting travels as
// two keys among the request's own, "tlsVerification" and "verifyTls".

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/record.h"
#include "core/model/auth.h"
#include "core/model/body.h"
#include "core/model/example.h"
#include "core/model/key_value.h"
#include "core/model/scripts.h"
#include "core/text/uuid.h"

namespace quorvane::model {

// inherit follows the active environment's verifyTls (verify without one).
enum class TlsVerification { inherit, on, off };

std::string default_request_method();

struct RequestItem {
    text::Uuid id;
    std::string name;
    std::string description;
    std::string method = default_request_method();
    std::string url;
    std::vector<KeyValue> headers;
    Body body;
    Auth auth;
    Scripts scripts;
    std::vector<Example> examples;
    TlsVerification tls_verification = TlsVerification::inherit;
    friend bool operator==(const RequestItem&, const RequestItem&) = default;
};

// The JSON form of the TLS setting: "tlsVerification" wins when it holds a
// value, else "verifyTls" false means off, else inherit.
struct TlsKeys {
    std::optional<TlsVerification> tls_verification;
    bool verify_tls = true;
};
TlsVerification tls_from_keys(TlsKeys&& keys);
TlsKeys tls_to_keys(const TlsVerification& setting);

// The keys a request object held beside its own, in the order met.
Result<TlsVerification, json::Error> deserialize_tls_keys(json::Buffered::Map held);

// The request variant of an imported item, its tag taken out.
Result<RequestItem, json::Error> deserialize_request_item_core(json::Buffered b);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::UnitEnum<model::TlsVerification> {
    static constexpr std::string_view typescript_name = "TlsVerification";
    static constexpr std::array<std::string_view, 3> names{"inherit", "on", "off"};
};
template <>
struct json::Record<model::TlsKeys> {
    static constexpr std::string_view expecting = "struct TlsKeys";
    static constexpr auto fields = std::tuple{
        json::optional("tlsVerification", &model::TlsKeys::tls_verification),
        json::defaulted("verifyTls", &model::TlsKeys::verify_tls),
    };
    // The page's form of the keys where they are flattened into a request:
    // tls_to_keys writes the setting always and the older key beside it,
    // which the page need not send.
    static constexpr std::array<std::string_view, 2> typescript_members{"tlsVerification: TlsVerification;",
                                                                        "verifyTls?: boolean;"};
    using typescript_uses = std::tuple<std::type_identity<model::TlsVerification>>;
};
template <>
struct json::Record<model::RequestItem> {
    static constexpr std::string_view expecting = "struct RequestItem";
    static constexpr auto fields = std::tuple{
        json::required("id", &model::RequestItem::id),
        json::required("name", &model::RequestItem::name),
        json::defaulted("description", &model::RequestItem::description),
        json::defaulted("method", &model::RequestItem::method),
        json::defaulted("url", &model::RequestItem::url),
        json::defaulted("headers", &model::RequestItem::headers),
        json::defaulted("body", &model::RequestItem::body),
        json::defaulted("auth", &model::RequestItem::auth),
        json::defaulted("scripts", &model::RequestItem::scripts),
        json::defaulted("examples", &model::RequestItem::examples),
    };
    // The flattened keys make the object form the only one.
    static constexpr auto flatten = json::flatten<model::TlsKeys>(&model::RequestItem::tls_verification,
                                                                  model::tls_from_keys, model::tls_to_keys);
};

}  // namespace quorvane
