/*
 * Defines the recursive tree: an Item is a Folder or a RequestItem, and a Folder owns a list of
 * Items by value. The JSON descriptions below mirror this, with the tag "type" telling the two
 * kinds apart.
 */
#pragma once
// The item tree: every node is a folder or a request, in document order.

#include <string>
#include <variant>
#include <vector>

#include "core/json/record.h"
#include "core/model/auth.h"
#include "core/model/request_item.h"
#include "core/model/scripts.h"
#include "core/text/uuid.h"

namespace quorvane::model {

// Breaks the cycle between the two types: std::vector may be declared with an incomplete element
// type, so Folder can come before Item.
struct Item;

struct Folder {
    text::Uuid id;
    std::string name;
    std::string description;
    Auth auth;
    Scripts scripts;
    // Items live directly in this vector, so inserting or erasing can invalidate pointers to them.
    std::vector<Item> items;
    // Only declared here, because comparing items needs the complete Item; the body follows that
    // type.
    friend bool operator==(const Folder&, const Folder&);
};

struct Item {
    std::variant<Folder, RequestItem> variant;
    friend bool operator==(const Item&, const Item&) = default;
};

// The fields are listed by hand, so a new one has to be added here too, or folders that differ
// only in it compare equal. Comparing items recurses into nested folders.
inline bool operator==(const Folder& a, const Folder& b) {
    return a.id == b.id && a.name == b.name && a.description == b.description && a.auth == b.auth &&
           a.scripts == b.scripts && a.items == b.items;
}

// Items inside folders and of an imported project (their tag may be 0 or 1).
Result<Item, json::Error> deserialize_item_core(json::Buffered b);
Result<Folder, json::Error> deserialize_folder_core(json::Buffered b);
void serialize_item_compact(const Item& item, std::string& out);
void serialize_item_pretty(const Item& item, json::Writer& w);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::Record<model::Folder> {
    static constexpr std::string_view expecting = "struct Folder";
    static constexpr auto fields = std::tuple{
        json::required("id", &model::Folder::id),
        json::required("name", &model::Folder::name),
        json::defaulted("description", &model::Folder::description),
        json::defaulted("auth", &model::Folder::auth),
        json::defaulted("scripts", &model::Folder::scripts),
        json::defaulted("items", &model::Folder::items),
    };
};
template <>
struct json::Tagged<model::Item> {
    static constexpr std::string_view tag = "type";
    static constexpr std::string_view expecting = "internally tagged enum Item";
    // Follows the variant's order, so a tag of 0 means a folder and 1 a request.
    static constexpr std::array<std::string_view, 2> names{"folder", "request"};
};

}  // namespace quorvane
