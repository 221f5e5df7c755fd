/*
 * Passes the reading of an Item or a lone Folder, and the writing of an Item, to the json
 * templates, which follow the descriptions in item.h into nested folders.
 */
#include "core/model/item.h"

namespace quorvane::model {

Result<Item, json::Error> deserialize_item_core(json::Buffered b) {
    return json::from_buffered<Item>(std::move(b));
}
Result<Folder, json::Error> deserialize_folder_core(json::Buffered b) {
    return json::from_buffered<Folder>(std::move(b));
}
void serialize_item_compact(const Item& item, std::string& out) {
    json::write_compact(item, out);
}
void serialize_item_pretty(const Item& item, json::Writer& w) {
    json::write(w, item);
}

}  // namespace quorvane::model
