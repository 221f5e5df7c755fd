/*
 * Pairs plain structs with json::Record specializations that tie each JSON member name to a struct
 * member. The structs carry no JSON code; handlers can fill one and pass it to record_answer,
 * which writes it through its Record. A struct and its Record must change together, because a
 * member left out of the fields tuple is unknown to the JSON code.
 */
#pragma once
// The answers about shared documents and the change feed's message, in the
// shapes the desktop client reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/json/value.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::vendor_server {

struct RemoteDoc {
    text::Uuid id;
    text::Uuid workspace_id;
    std::int64_t version = 0;
    json::Value doc;
};

// Describes a document without its content, which only RemoteDoc carries.
struct DocSummary {
    text::Uuid id;
    text::Uuid workspace_id;
    std::string name;
    std::int64_t version = 0;
    text::DateTime updated_at;
    std::optional<text::Uuid> project_id;
};

struct MovedDoc {
    text::Uuid id;
    std::int64_t version = 0;
};

// Names the new version of the project and of each environment listed with it, so a client can
// keep all of them current from one answer.
struct MovedProject {
    text::Uuid workspace_id;
    std::int64_t version = 0;
    std::vector<MovedDoc> environments;
};

struct FeedMessage {
    std::string type;
    std::string kind;
    text::Uuid id;
    // Optional, unlike id, so code that reads a message must allow for one without a workspace.
    std::optional<text::Uuid> workspace_id;
};

}  // namespace quorvane::vendor_server

namespace quorvane {

// The specializations must be visible before a record of their type is first read or written,
// which is why they stand in the same header as the structs.
template <>
struct json::Record<vendor_server::RemoteDoc> {
    using T = vendor_server::RemoteDoc;
    static constexpr std::string_view expecting = "struct RemoteDoc";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("workspaceId", &T::workspace_id),
        json::required("version", &T::version),
        json::required("doc", &T::doc),
    };
};

template <>
struct json::Record<vendor_server::DocSummary> {
    using T = vendor_server::DocSummary;
    static constexpr std::string_view expecting = "struct DocSummary";
    // project_id is an optional and the one member here declared with json::nullable; the others
    // are required.
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("workspaceId", &T::workspace_id),
        json::required("name", &T::name),
        json::required("version", &T::version),
        json::required("updatedAt", &T::updated_at),
        json::nullable("projectId", &T::project_id),
    };
};

template <>
struct json::Record<vendor_server::MovedDoc> {
    using T = vendor_server::MovedDoc;
    static constexpr std::string_view expecting = "struct MovedDoc";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("version", &T::version),
    };
};

// environments holds MovedDoc values, so this Record relies on the one for MovedDoc above.
template <>
struct json::Record<vendor_server::MovedProject> {
    using T = vendor_server::MovedProject;
    static constexpr std::string_view expecting = "struct MovedProject";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &T::workspace_id),
        json::required("version", &T::version),
        json::required("environments", &T::environments),
    };
};

template <>
struct json::Record<vendor_server::FeedMessage> {
    using T = vendor_server::FeedMessage;
    static constexpr std::string_view expecting = "struct FeedMessage";
    static constexpr auto fields = std::tuple{
        json::required("type", &T::type),
        json::required("kind", &T::kind),
        json::required("id", &T::id),
        json::nullable("workspaceId", &T::workspace_id),
    };
};

}  // namespace quorvane
