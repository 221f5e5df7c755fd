/*
 * Turns a JSON description of a menu into a tree of MenuEntry values and supplies the wording of
 * the standard entries. parse_menu checks the outer object and hands its items to parse_items,
 * which calls parse_entry for each element; a submenu leads back into parse_items one level
 * deeper. The first error ends the whole parse, so a caller gets either a complete tree or one
 * message, not a partly read menu. Missing optional fields keep the defaults of MenuEntry.
 */
#include "apps/desktop/native/shell/menu_model.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "core/json/text_reader.h"

namespace quorvane::shell {
namespace {

using nlohmann::json;

constexpr std::pair<std::string_view, Predefined> kPredefined[] = {
    {"About", Predefined::About},
    {"Undo", Predefined::Undo},
    {"Redo", Predefined::Redo},
    {"Cut", Predefined::Cut},
    {"Copy", Predefined::Copy},
    {"Paste", Predefined::Paste},
    {"SelectAll", Predefined::SelectAll},
    {"Minimize", Predefined::Minimize},
    {"Maximize", Predefined::Maximize},
    {"Fullscreen", Predefined::Fullscreen},
    {"BringAllToFront", Predefined::BringAllToFront},
    {"Quit", Predefined::Quit},
};

// Menus nest only a few levels; the bound keeps hostile input from
// exhausting the stack.
constexpr int kMaxDepth = 16;

// Declared ahead because parse_entry and parse_items call each other.
Result<std::vector<MenuEntry>, MenuError> parse_items(const json& items, int depth);

Result<MenuEntry, MenuError> parse_entry(const json& j, int depth) {
    if (!j.is_object()) return fail(MenuError{"a menu entry must be an object"});
    const std::string type = j.value("type", std::string("item"));
    MenuEntry e;
    if (type == "separator") {
        e.type = MenuEntry::Type::Separator;
        return e;
    }
    if (type == "predefined") {
        e.type = MenuEntry::Type::Predefined;
        const std::string item =
            j.contains("item") && j["item"].is_string() ? j["item"].get<std::string>() : "";
        for (const auto& [name, value] : kPredefined) {
            if (name == item) {
                e.predefined = value;
                // Without a text the label stays empty, and the code that builds the widget falls
                // back to predefined_label.
                if (j.contains("text") && j["text"].is_string()) e.label = j["text"].get<std::string>();
                return e;
            }
        }
        return fail(MenuError{"unknown standard menu entry `" + item + "`"});
    }
    if (!j.contains("label") || !j["label"].is_string()) {
        return fail(MenuError{"a menu entry of type `" + type + "` needs a label"});
    }
    e.label = j["label"].get<std::string>();
    if (j.contains("enabled") && j["enabled"].is_boolean()) e.enabled = j["enabled"].get<bool>();
    if (type == "submenu") {
        e.type = MenuEntry::Type::Submenu;
        static const json kEmpty = json::array();
        // A submenu without items becomes an empty one, while items that are not an array fail in
        // parse_items. Top-level items are read at depth 0 and each submenu adds one, so items at
        // depth 16 are still read and those at depth 17 are refused.
        e.items = QV_TRY(parse_items(j.contains("items") ? j["items"] : kEmpty, depth + 1));
        return e;
    }
    if (type == "item") {
        e.type = MenuEntry::Type::Item;
    } else if (type == "check") {
        e.type = MenuEntry::Type::Check;
        if (j.contains("checked") && j["checked"].is_boolean()) e.checked = j["checked"].get<bool>();
    } else {
        return fail(MenuError{"unknown menu entry type `" + type + "`"});
    }
    // A negative or fractional id is passed over like a missing one, and the entry keeps id 0.
    if (j.contains("id") && j["id"].is_number_unsigned()) e.id = j["id"].get<std::uint64_t>();
    if (j.contains("accelerator") && j["accelerator"].is_string()) {
        const std::string text = j["accelerator"].get<std::string>();
        e.accelerator = parse_accelerator(text);
        // A string that gives no shortcut fails the whole menu, whereas an accelerator of another
        // JSON type is ignored.
        if (!e.accelerator)
            return fail(MenuError{"invalid accelerator `" + text + "` for `" + e.label + "`"});
    }
    return e;
}

Result<std::vector<MenuEntry>, MenuError> parse_items(const json& items, int depth) {
    if (depth > kMaxDepth) return fail(MenuError{"menus are nested too deeply"});
    if (!items.is_array()) return fail(MenuError{"menu items must be an array"});
    std::vector<MenuEntry> out;
    out.reserve(items.size());
    for (const json& item : items)
        out.push_back(QV_TRY(parse_entry(item, depth)));
    return out;
}

}  // namespace

Result<std::vector<MenuEntry>, MenuError> parse_menu(std::string_view json_text) {
    auto parsed = quorvane::json::parse_value(json_text);
    if (!parsed.ok() || !parsed->is_object()) return fail(MenuError{"a menu must be a JSON object"});
    const json& root = *parsed;
    static const json kEmpty = json::array();
    // A root object without items is a valid, empty menu; only items of the wrong type are an
    // error.
    return parse_items(root.contains("items") ? root["items"] : kEmpty, 0);
}

std::string predefined_label(Predefined item, std::string_view product_name) {
    switch (item) {
        case Predefined::About:
            return "About " + std::string(product_name);
        case Predefined::Undo:
            return "Undo";
        case Predefined::Redo:
            return "Redo";
        case Predefined::Cut:
            return "Cut";
        case Predefined::Copy:
            return "Copy";
        case Predefined::Paste:
            return "Paste";
        case Predefined::SelectAll:
            return "Select All";
        case Predefined::Minimize:
            return "Minimize";
        case Predefined::Maximize:
            return "Maximize";
        case Predefined::Fullscreen:
            return "Toggle Full Screen";
        case Predefined::BringAllToFront:
            return "Bring All to Front";
        case Predefined::Quit:
            return "Quit " + std::string(product_name);
    }
    // Reached only with a value outside the enum, since each enumerator returns above; a new
    // enumerator needs its own case or its label comes out empty.
    return {};
}

}  // namespace quorvane::shell
