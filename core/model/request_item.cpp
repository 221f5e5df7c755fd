#include "core/model/request_item.h"

namespace quorvane::model {

std::string default_request_method() {
    return "GET";
}

TlsVerification tls_from_keys(TlsKeys&& keys) {
    if (keys.tls_verification) return *keys.tls_verification;
    return keys.verify_tls ? TlsVerification::inherit : TlsVerification::off;
}

TlsKeys tls_to_keys(const TlsVerification& setting) {
    return TlsKeys{setting, setting != TlsVerification::off};
}

Result<TlsVerification, json::Error> deserialize_tls_keys(json::Buffered::Map held) {
    // Only the two TLS keys are looked at; the others were the request's
    // unknown keys and are dropped.
    json::Buffered::Map picked;
    for (auto& [k, v] : held)
        if (k == "tlsVerification" || k == "verifyTls") picked.emplace_back(std::move(k), std::move(v));
    TlsKeys keys = QV_TRY(json::from_buffered<TlsKeys>(json::Buffered::map(std::move(picked))));
    return tls_from_keys(std::move(keys));
}

Result<RequestItem, json::Error> deserialize_request_item_core(json::Buffered b) {
    return json::from_buffered<RequestItem>(std::move(b));
}

}  // namespace quorvane::model
