/*
 * Holds the variable and environment types with the tables that map them to JSON. One table serves
 * both directions: readers use it to match keys or array positions, and writers follow it for key
 * order. An environment contains variables, so its table relies on the variable's. Member
 * initialisers supply the values for defaulted fields that the input leaves out.
 */
#pragma once
// Variables, environments and the globals document (a bare array of variables).

#include <optional>
#include <string>
#include <vector>

#include "core/json/record.h"
#include "core/text/uuid.h"

namespace quorvane::model {

struct Variable {
    std::optional<text::Uuid> id;  // converted variables have none
    std::string key;
    std::string value;
    // Stands when the input has no `enabled`, so changing it changes how stored documents without
    // that key are read.
    bool enabled = true;
    bool secret = false;
    friend bool operator==(const Variable&, const Variable&) = default;
};

struct Environment {
    text::Uuid id;
    std::string name;
    std::optional<text::Uuid> project_id;
    std::vector<Variable> variables;
    // Verification stays on unless `verifyTls` is present and false.
    bool verify_tls = true;
    friend bool operator==(const Environment&, const Environment&) = default;
};

// Stored documents (the store's doc columns).
Result<std::vector<Variable>, json::Error> decode_globals_doc(std::string_view text);
Result<Environment, json::Error> decode_environment_doc(std::string_view text);
void serialize_variable_compact(const Variable& v, std::string& out);
void serialize_environment_compact(const Environment& e, std::string& out);
void serialize_globals_compact(const std::vector<Variable>& globals, std::string& out);
void serialize_variable_pretty(const Variable& v, json::Writer& w);
void serialize_environment_pretty(const Environment& e, json::Writer& w);

// The `environment` argument of save_environment, wrapped as the channel words it.
Result<Environment, json::Error> decode_environment_argument(const json::Value& args);

// The imported export document.
Result<Variable, json::Error> variable_from_value(const json::Value& v);
Result<Environment, json::Error> environment_from_value(const json::Value& v);
Result<std::vector<Environment>, json::Error> environment_list_from_core_value(const json::Value& v);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::Record<model::Variable> {
    // True means that the writer drops the key.
    static bool no_id(const std::optional<text::Uuid>& id) { return !id; }
    static constexpr std::string_view expecting = "struct Variable";
    // The order is also the array form's order, so `[null,"k","v"]` sets id, key and value. Moving
    // an entry changes what such arrays mean.
    static constexpr auto fields = std::tuple{
        json::optional("id", &model::Variable::id).omit_if(no_id),
        json::required("key", &model::Variable::key),
        json::defaulted("value", &model::Variable::value),
        json::defaulted("enabled", &model::Variable::enabled),
        json::defaulted("secret", &model::Variable::secret),
    };
};
template <>
struct json::Record<model::Environment> {
    static constexpr std::string_view expecting = "struct Environment";
    // Only id and name must be present. An empty project_id is written as null, since this entry
    // has no omit_if, and reads back as empty.
    static constexpr auto fields = std::tuple{
        json::required("id", &model::Environment::id),
        json::required("name", &model::Environment::name),
        json::optional("projectId", &model::Environment::project_id),
        json::defaulted("variables", &model::Environment::variables),
        json::defaulted("verifyTls", &model::Environment::verify_tls),
    };
};

}  // namespace quorvane
