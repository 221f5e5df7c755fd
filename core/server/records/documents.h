#pragma once
// The server's documents: one stored document whole, the summaries of a
// workspace's documents, and the answer of a project move with the new
// versions of the environments that moved with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::server::records {

// Written "project" and "environment" where the interface reads the kind.
enum class DocKind { project, environment };

struct RemoteDoc {
    text::Uuid id;
    text::Uuid workspace_id;
    std::int64_t version = 0;
    json::Value doc;  // a project or an environment; null stays null
    friend bool operator==(const RemoteDoc&, const RemoteDoc&) = default;
};

struct DocSummary {
    text::Uuid id;
    text::Uuid workspace_id;
    std::string name;
    std::int64_t version = 0;
    text::DateTime updated_at;
    std::optional<text::Uuid> project_id;  // the project of an environment
    friend bool operator==(const DocSummary&, const DocSummary&) = default;
};

struct MovedDoc {
    text::Uuid id;
    std::int64_t version = 0;
    friend bool operator==(const MovedDoc&, const MovedDoc&) = default;
};

struct MovedProject {
    text::Uuid workspace_id;  // where the project now is
    std::int64_t version = 0;
    std::vector<MovedDoc> environments;
    friend bool operator==(const MovedProject&, const MovedProject&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::UnitEnum<server::records::DocKind> {
    static constexpr std::array<std::string_view, 2> names{"project", "environment"};
};

template <>
struct json::Record<server::records::RemoteDoc> {
    using T = server::records::RemoteDoc;
    static constexpr std::string_view expecting = "struct RemoteDoc";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("workspaceId", &T::workspace_id),
        json::required("version", &T::version),
        json::required("doc", &T::doc),
    };
};

template <>
struct json::Record<server::records::DocSummary> {
    using T = server::records::DocSummary;
    static constexpr std::string_view expecting = "struct DocSummary";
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
struct json::Record<server::records::MovedDoc> {
    using T = server::records::MovedDoc;
    static constexpr std::string_view expecting = "struct MovedDoc";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("version", &T::version),
    };
};

template <>
struct json::Record<server::records::MovedProject> {
    using T = server::records::MovedProject;
    static constexpr std::string_view expecting = "struct MovedProject";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &T::workspace_id),
        json::required("version", &T::version),
        json::required("environments", &T::environments),
    };
};

}  // namespace quorvane
