#pragma once
// The root document: a project with its variables, auth, scripts and item tree.

#include <cstddef>
#include <string>
#include <vector>

#include "core/json/record.h"
#include "core/model/auth.h"
#include "core/model/item.h"
#include "core/model/scripts.h"
#include "core/model/variable.h"
#include "core/text/uuid.h"

namespace quorvane::model {

struct Project {
    text::Uuid id;
    std::string name;
    std::string description;
    std::vector<Variable> variables;
    Auth auth;
    Scripts scripts;
    std::vector<Item> items;
    friend bool operator==(const Project&, const Project&) = default;
};

// The stored document (the store's projects doc column).
Result<Project, json::Error> decode_project_doc(std::string_view text);
void serialize_project_compact(const Project& p, std::string& out);
// The compact text for the store, refused when it would nest deeper than the
// readers accept: such a document could be written but never read back.
// `expected_size` reserves the text up front: growing a text of many
// megabytes step by step copies it and touches fresh memory again and again,
// which costs several times the writing itself.
Result<std::string, json::Error> encode_project_doc(const Project& p, std::size_t expected_size = 0);
// The same written into `room`: its text is dropped, its storage kept. A
// caller done with a large text hands it in so that the document fills
// memory already in use instead of fresh pages.
Result<std::string, json::Error> encode_project_doc(const Project& p, std::string room);

// Command arguments, failures worded as the command channel words them.
Result<Project, json::Error> decode_project_argument(const json::Value& args);
Result<std::vector<Project>, json::Error> decode_project_list_argument(const json::Value& args);

// A JSON value tree (share_project) and the imported export document.
Result<Project, json::Error> deserialize_project_value(const json::Value& v);
Result<Project, json::Error> project_from_value(const json::Value& v);

// The seven members into the export document's object, which the caller opened.
void serialize_project_pretty(const Project& p, json::Writer& open_object);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::Record<model::Project> {
    static constexpr std::string_view expecting = "struct Project";
    static constexpr auto fields = std::tuple{
        json::required("id", &model::Project::id),
        json::required("name", &model::Project::name),
        json::defaulted("description", &model::Project::description),
        json::defaulted("variables", &model::Project::variables),
        json::defaulted("auth", &model::Project::auth),
        json::defaulted("scripts", &model::Project::scripts),
        json::defaulted("items", &model::Project::items),
    };
};

}  // namespace quorvane
