#pragma once
// The pre-request and test scripts of a project, folder or request.

#include <string>

#include "core/json/record.h"

namespace quorvane::model {

struct Scripts {
    std::string pre_request;
    std::string test;
    friend bool operator==(const Scripts&, const Scripts&) = default;
};

Result<Scripts, json::Error> deserialize_scripts_core(json::Buffered b);
Result<Scripts, json::Error> scripts_from_value(const json::Value& v);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::Record<model::Scripts> {
    static constexpr std::string_view expecting = "struct Scripts";
    static constexpr auto fields = std::tuple{
        json::defaulted("preRequest", &model::Scripts::pre_request),
        json::defaulted("test", &model::Scripts::test),
    };
};

}  // namespace quorvane
