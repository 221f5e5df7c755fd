#pragma once
// A Postman v2.1 collection as read: the root, its info, the items (folders
// and requests alike, nested to any depth), events with their scripts, and
// the collection variables. Only what the conversion uses is kept; every
// other key is read over. The text is read in one pass straight into these
// records; only untagged choices, auth members and variable values are held
// as values on the way. The items inside a folder are converted as they are
// read (conversion.h), each record let go at once: a collection's records
// never stand whole beside the project they become. The ids of the project
// and of each item are made as their reading begins, so that they follow
// document order: the project's first, a folder's before its contents'.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/interchange/postman/request.h"
#include "core/json/error.h"
#include "core/json/record.h"
#include "core/model/item.h"
#include "core/text/uuid.h"

namespace quorvane::interchange::postman {

struct PmInfo {
    std::string name;
    std::optional<PmDescription> description;
    std::string schema;  // empty when absent: a present info always has one
    friend bool operator==(const PmInfo&, const PmInfo&) = default;
};

struct PmProtocolBehavior {
    std::optional<bool> strict_ssl;
    friend bool operator==(const PmProtocolBehavior&, const PmProtocolBehavior&) = default;
};

// A list of lines or one text, tried in this order.
using PmExec = std::variant<std::vector<std::string>, std::string>;

struct PmScript {
    std::optional<PmExec> exec;
    friend bool operator==(const PmScript&, const PmScript&) = default;
};

struct PmEvent {
    std::string listen;
    std::optional<PmScript> script;
    friend bool operator==(const PmEvent&, const PmEvent&) = default;
};

struct PmVariable {
    std::string key;
    std::optional<json::Value> value;
    bool disabled = false;
    std::optional<std::string> type;
    friend bool operator==(const PmVariable&, const PmVariable&) = default;
};

struct PmItem {
    text::Uuid id;  // made as the item's reading began; not read
    std::string name;
    std::optional<PmDescription> description;
    // The folder's items, already converted. The one list where absence and
    // emptiness differ: an empty list still makes the item a folder.
    std::optional<std::vector<model::Item>> item;
    std::optional<PmRequest> request;
    std::vector<PmEvent> event;
    std::optional<PmAuth> auth;
    std::optional<PmProtocolBehavior> protocol_profile_behavior;
    friend bool operator==(const PmItem&, const PmItem&) = default;
};

struct PmCollection {
    text::Uuid id;  // the project's, made as the reading began; not read
    std::optional<PmInfo> info;
    std::vector<PmItem> item;
    std::optional<PmAuth> auth;
    std::vector<PmEvent> event;
    std::vector<PmVariable> variable;
    friend bool operator==(const PmCollection&, const PmCollection&) = default;
};

// The item as the project holds it, its strings moved out (conversion.cpp).
model::Item convert_postman_item(PmItem& item);

// An item with the id made before any of its contents is read.
struct PmItemWithId {
    template <class Src>
    static Result<PmItem, json::Error> read(Src src) {
        const text::Uuid id = text::new_uuid_v7();
        PmItem item = QV_TRY(json::read<PmItem>(src));
        item.id = id;
        return item;
    }
};

// An item of a folder, converted as soon as it is read; read as a PmItem
// is, and failing alike.
struct PmConvertedItem {
    template <class Src>
    static Result<model::Item, json::Error> read(Src src) {
        PmItem item = QV_TRY(PmItemWithId::read(src));
        return convert_postman_item(item);
    }
};

// The whole text. A failure is the reader's sentence followed by
// " at line L column C"; nothing partial is returned.
Result<PmCollection, json::Error> deserialize_pm_collection(std::string_view text);

}  // namespace quorvane::interchange::postman

namespace quorvane {

template <>
struct json::Record<interchange::postman::PmInfo> {
    static constexpr std::string_view expecting = "struct PmInfo";
    static constexpr auto fields = std::tuple{
        json::required("name", &interchange::postman::PmInfo::name),
        json::optional("description", &interchange::postman::PmInfo::description),
        json::defaulted("schema", &interchange::postman::PmInfo::schema),
    };
};
template <>
struct json::Record<interchange::postman::PmProtocolBehavior> {
    static constexpr std::string_view expecting = "struct PmProtocolBehavior";
    static constexpr auto fields = std::tuple{
        // Absent from an object is no value, but the array form must hold it.
        json::nullable("strictSSL", &interchange::postman::PmProtocolBehavior::strict_ssl),
    };
};
template <>
struct json::Untagged<interchange::postman::PmExec> {
    static constexpr std::string_view name = "PmExec";
};
template <>
struct json::Record<interchange::postman::PmScript> {
    static constexpr std::string_view expecting = "struct PmScript";
    static constexpr auto fields = std::tuple{
        json::optional("exec", &interchange::postman::PmScript::exec),
    };
};
template <>
struct json::Record<interchange::postman::PmEvent> {
    static constexpr std::string_view expecting = "struct PmEvent";
    static constexpr auto fields = std::tuple{
        json::defaulted("listen", &interchange::postman::PmEvent::listen),
        json::optional("script", &interchange::postman::PmEvent::script),
    };
};
template <>
struct json::Record<interchange::postman::PmVariable> {
    static constexpr std::string_view expecting = "struct PmVariable";
    static constexpr auto fields = std::tuple{
        json::defaulted("key", &interchange::postman::PmVariable::key),
        json::optional("value", &interchange::postman::PmVariable::value),
        json::defaulted("disabled", &interchange::postman::PmVariable::disabled),
        json::optional("type", &interchange::postman::PmVariable::type),
    };
};
template <>
struct json::Record<interchange::postman::PmItem> {
    static constexpr std::string_view expecting = "struct PmItem";
    static constexpr auto fields = std::tuple{
        json::defaulted("name", &interchange::postman::PmItem::name),
        json::optional("description", &interchange::postman::PmItem::description),
        json::optional("item", &interchange::postman::PmItem::item)
            .with<json::OptionalOf<json::ListOf<interchange::postman::PmConvertedItem>>>(),
        json::optional("request", &interchange::postman::PmItem::request),
        json::defaulted("event", &interchange::postman::PmItem::event),
        json::optional("auth", &interchange::postman::PmItem::auth),
        json::optional("protocolProfileBehavior", &interchange::postman::PmItem::protocol_profile_behavior),
    };
};
template <>
struct json::Record<interchange::postman::PmCollection> {
    static constexpr std::string_view expecting = "struct PmCollection";
    static constexpr auto fields = std::tuple{
        json::optional("info", &interchange::postman::PmCollection::info),
        json::defaulted("item", &interchange::postman::PmCollection::item)
            .with<json::ListOf<interchange::postman::PmItemWithId>>(),
        json::optional("auth", &interchange::postman::PmCollection::auth),
        json::defaulted("event", &interchange::postman::PmCollection::event),
        json::defaulted("variable", &interchange::postman::PmCollection::variable),
    };
};

}  // namespace quorvane
