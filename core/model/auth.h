/*
 * Models authentication as one variant and tells the json templates how it looks as text. The tag
 * "type" names the alternative, and the Record of that alternative lists its keys beside the tag.
 * The functions declared here rest on those descriptions, so a changed key list reaches the
 * readers and writers together.
 */
#pragma once
// How the requests of a project, folder or request authenticate themselves.

#include <string>
#include <string_view>
#include <variant>

#include "core/json/record.h"

namespace quorvane::model {

// The order has to match the names in the UnitEnum below: header is 0 and stands for "header",
// query is 1 and stands for "query".
enum class ApiKeyLocation { header, query };

struct Auth {
    // Comes first in the variant, so a default-constructed Auth inherits. That is also what a new
    // Project, Folder or RequestItem starts with.
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    // Holds no data, like Inherit, yet stays a separate type: the two compare unequal, so
    // switching authentication off is not mistaken for leaving it to be inherited.
    struct NoAuth {
        friend bool operator==(const NoAuth&, const NoAuth&) = default;
    };
    struct Bearer {
        std::string token;
        friend bool operator==(const Bearer&, const Bearer&) = default;
    };
    struct Basic {
        std::string username;
        std::string password;
        friend bool operator==(const Basic&, const Basic&) = default;
    };
    struct ApiKey {
        std::string key;
        std::string value;
        // The initializer serves code that builds an ApiKey itself. JSON has to carry "location",
        // since the key is listed as required.
        ApiKeyLocation location = ApiKeyLocation::header;
        friend bool operator==(const ApiKey&, const ApiKey&) = default;
    };
    // The position of an alternative pairs it with its name in Tagged, and some readers also
    // accept the position as the tag. Moving or inserting an alternative changes what such input
    // means, so a new one belongs at the end, with its name.
    std::variant<Inherit, NoAuth, Bearer, Basic, ApiKey> variant;
    friend bool operator==(const Auth&, const Auth&) = default;
};

// A full, independent copy (the pipeline, snippets and export change theirs).
Auth clone_auth(const Auth& auth);
// "authorization" in any ASCII letter case, exactly 13 bytes, nothing trimmed.
bool is_authorization_name(std::string_view name);

// One reader per input kind; only those reading from a buffered value take a
// variant position as the tag.
Result<Auth, json::Error> deserialize_auth_json(json::TextReader& reader);
Result<Auth, json::Error> deserialize_auth_arg(const json::Value& v);
Result<Auth, json::Error> deserialize_auth_value(const json::Value& v);
Result<Auth, json::Error> deserialize_auth_content(json::Buffered b);
Result<Auth, json::Error> deserialize_auth_core_value(const json::Value& v);
Result<Auth, json::Error> deserialize_auth_core(json::Buffered b);
void serialize_auth_compact(const Auth& auth, std::string& out);
void serialize_auth_pretty(const Auth& auth, json::Writer& w);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::UnitEnum<model::ApiKeyLocation> {
    static constexpr std::string_view typescript_name = "ApiKeyLocation";
    static constexpr std::array<std::string_view, 2> names{"header", "query"};
};
template <>
struct json::Record<model::Auth::Bearer> {
    static constexpr std::string_view expecting = "struct variant Auth::Bearer";
    static constexpr auto fields = std::tuple{json::required("token", &model::Auth::Bearer::token)};
};
template <>
struct json::Record<model::Auth::Basic> {
    static constexpr std::string_view expecting = "struct variant Auth::Basic";
    static constexpr auto fields = std::tuple{
        json::required("username", &model::Auth::Basic::username),
        json::required("password", &model::Auth::Basic::password),
    };
};
template <>
struct json::Record<model::Auth::ApiKey> {
    static constexpr std::string_view expecting = "struct variant Auth::ApiKey";
    // No key here is defaulted, so an object with "key" and "value" but no "location" is refused
    // rather than read as a header key.
    static constexpr auto fields = std::tuple{
        json::required("key", &model::Auth::ApiKey::key),
        json::required("value", &model::Auth::ApiKey::value),
        json::required("location", &model::Auth::ApiKey::location),
    };
};
template <>
struct json::Tagged<model::Auth> {
    static constexpr std::string_view tag = "type";
    static constexpr std::string_view expecting = "internally tagged enum Auth";
    // Listed in the order of the variant: position 0 is Inherit, 1 NoAuth, 2 Bearer, 3 Basic and 4
    // ApiKey. Two names swapped here would read one kind as another.
    static constexpr std::array<std::string_view, 5> names{"inherit", "noAuth", "bearer", "basic", "apiKey"};
};

}  // namespace quorvane
