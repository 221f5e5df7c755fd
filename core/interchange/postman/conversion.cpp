#include "core/interchange/postman/conversion.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/interchange/postman/collection.h"
#include "core/interchange/postman/script_rewrite.h"
#include "core/json/writer.h"
#include "core/text/unicode.h"
#include "core/text/uuid.h"

namespace quorvane::interchange::postman {
namespace {

using Notes = std::vector<std::string>;

std::string disabled_query_note(std::string_view key) {
    return "disabled query parameter `" + std::string(key) +
           "` was dropped (disabled parameters are not supported yet)";
}
std::string body_mode_note(std::string_view mode) {
    return "body mode `" + std::string(mode) + "` is not supported yet and was dropped";
}
std::string auth_type_note(std::string_view type) {
    return "auth type `" + std::string(type) + "` is not supported yet and was set to No Auth";
}

// Each note as the line "> Quorvane import: {}", the lines joined with "\n",
// after the description and an empty line (alone when it is empty).
std::string append_import_notes(std::string description, const Notes& notes) {
    if (notes.empty()) return description;
    std::string lines;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i) lines.push_back('\n');
        lines.append("> Quorvane import: ").append(notes[i]);
    }
    if (description.empty()) return lines;
    return description + "\n\n" + lines;
}

// A value where the document model holds text: strings as they are, null
// as nothing, anything else as its compact JSON.
std::string json_value_to_text(const json::Value& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return json::to_compact_text(value);
}
// The same, a string taken out of the value.
std::string take_value_text(std::optional<json::Value>& value) {
    if (!value) return {};
    if (value->is_string()) return std::move(value->get_ref<std::string&>());
    return json_value_to_text(*value);
}

// A host or a path of a URL object as one text: a list's elements joined
// by `separator` (an element given as an object by its "value"), any other
// value as its text.
std::string url_part_text(std::optional<json::Value>& part, std::string_view separator) {
    if (!part || !part->is_array()) return take_value_text(part);
    std::string out;
    for (std::size_t i = 0; i < part->size(); ++i) {
        const json::Value& element = (*part)[i];
        if (i) out += separator;
        if (!element.is_object()) {
            out += json_value_to_text(element);
        } else if (auto value = element.find("value"); value != element.end()) {
            out += json_value_to_text(*value);
        }
    }
    return out;
}

// The URL text of a URL object without raw text, put together from its
// parts as the format spells them. Path variables (":id") stay as written,
// as they do in raw text.
std::string url_from_parts(PmUrlObject& url) {
    std::string out;
    if (std::string protocol = take_value_text(url.protocol); !protocol.empty()) out += protocol + "://";
    out += url_part_text(url.host, ".");
    if (std::string port = take_value_text(url.port); !port.empty()) out += ":" + port;
    // A list of one empty segment is the path "/".
    const bool listed_path = url.path && url.path->is_array() && !url.path->empty();
    if (std::string path = url_part_text(url.path, "/"); listed_path || !path.empty()) {
        if (!path.starts_with('/')) out += '/';
        out += path;
    }
    bool first = true;
    for (PmQuery& entry : url.query) {
        if (entry.disabled) continue;
        out += first ? '?' : '&';
        first = false;
        out += entry.key;
        if (entry.value) out += "=" + take_value_text(entry.value);
    }
    if (std::string hash = take_value_text(url.hash); !hash.empty()) out += "#" + hash;
    return out;
}

std::string optional_description_text(const std::optional<PmDescription>& description) {
    return description ? description_text(*description) : std::string();
}

// Exact names only: a raw body without a language is text, not the model's
// default of JSON.
model::BodyLanguage body_language_from_postman(const std::optional<std::string>& language) {
    if (!language) return model::BodyLanguage::text;
    if (*language == "json") return model::BodyLanguage::json;
    if (*language == "xml") return model::BodyLanguage::xml;
    if (*language == "html") return model::BodyLanguage::html;
    if (*language == "javascript") return model::BodyLanguage::javascript;
    return model::BodyLanguage::text;
}

// The parameters of a v2.1 auth object sit under its type's name as a list
// of {key, value} entries; the first entry with the name decides.
std::string postman_auth_attribute(const PmAuth& auth, std::string_view name) {
    auto entries = auth.parameters.find(auth.type);
    if (entries == auth.parameters.end() || !entries->is_array()) return {};
    for (const json::Value& entry : *entries) {
        if (!entry.is_object()) continue;
        auto key = entry.find("key");
        if (key == entry.end() || !key->is_string() || key->get_ref<const std::string&>() != name) continue;
        auto value = entry.find("value");
        return value == entry.end() ? std::string() : json_value_to_text(*value);
    }
    return {};
}

model::Auth convert_postman_auth(const std::optional<PmAuth>& auth, Notes& notes) {
    model::Auth out;
    if (!auth || auth->type == "inherit") {
        out.variant = model::Auth::Inherit{};
    } else if (auth->type == "noauth") {
        out.variant = model::Auth::NoAuth{};
    } else if (auth->type == "bearer") {
        out.variant = model::Auth::Bearer{postman_auth_attribute(*auth, "token")};
    } else if (auth->type == "basic") {
        out.variant = model::Auth::Basic{postman_auth_attribute(*auth, "username"),
                                         postman_auth_attribute(*auth, "password")};
    } else if (auth->type == "apikey") {
        const bool in_query = postman_auth_attribute(*auth, "in") == "query";
        out.variant =
            model::Auth::ApiKey{postman_auth_attribute(*auth, "key"), postman_auth_attribute(*auth, "value"),
                                in_query ? model::ApiKeyLocation::query : model::ApiKeyLocation::header};
    } else {
        out.variant = model::Auth::NoAuth{};
        notes.push_back(auth_type_note(auth->type));
    }
    return out;
}

// Every event listening for `name`, its lines joined, rewritten for our API.
std::string collect_event_script(const std::vector<PmEvent>& events, std::string_view name) {
    std::string joined;
    bool first = true;
    for (const PmEvent& event : events) {
        if (event.listen != name || !event.script || !event.script->exec) continue;
        if (!first) joined.push_back('\n');
        first = false;
        if (const auto* text = std::get_if<std::string>(&*event.script->exec)) {
            joined.append(*text);
        } else {
            const auto& lines = std::get<std::vector<std::string>>(*event.script->exec);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i) joined.push_back('\n');
                joined.append(lines[i]);
            }
        }
    }
    return rewrite_script_text(joined);
}

model::Scripts convert_scripts(const std::vector<PmEvent>& events) {
    return {collect_event_script(events, "prerequest"), collect_event_script(events, "test")};
}

model::KeyValue convert_postman_key_value(PmKeyValue& row) {
    model::KeyValue out;
    out.key = std::move(row.key);
    out.value = take_value_text(row.value);
    out.description = optional_description_text(row.description);
    out.enabled = !row.disabled;
    return out;
}

std::vector<model::KeyValue> convert_rows(std::vector<PmKeyValue>& rows) {
    std::vector<model::KeyValue> out;
    out.reserve(rows.size());
    for (PmKeyValue& row : rows)
        out.push_back(convert_postman_key_value(row));
    return out;
}

// A file row names its files in "src": one text, or a list of them, each
// becoming a row of its own under the same key.
void append_form_row(PmKeyValue& row, std::vector<model::KeyValue>& out) {
    if (row.type != "file") {
        out.push_back(convert_postman_key_value(row));
        return;
    }
    model::KeyValue file = convert_postman_key_value(row);
    file.value.clear();
    file.kind = model::FormFieldKind::file;
    const std::size_t before = out.size();
    if (row.src && row.src->is_string()) {
        file.src = row.src->get<std::string>();
        out.push_back(file);
    } else if (row.src && row.src->is_array()) {
        for (const json::Value& path : *row.src) {
            if (!path.is_string()) continue;
            model::KeyValue one = file;
            one.src = path.get<std::string>();
            out.push_back(std::move(one));
        }
    }
    if (out.size() == before) out.push_back(std::move(file));
}

model::Body convert_body(std::optional<PmBody>& body, Notes& notes) {
    model::Body out;
    if (!body || body->disabled || !body->mode) return out;
    const std::string& mode = *body->mode;
    if (mode == "raw") {
        std::optional<std::string> language;
        if (body->options && body->options->raw) language = body->options->raw->language;
        out.variant =
            model::Body::Raw{std::move(body->raw).value_or(""), body_language_from_postman(language)};
    } else if (mode == "urlencoded") {
        out.variant = model::Body::UrlEncoded{convert_rows(body->urlencoded)};
    } else if (mode == "formdata") {
        model::Body::FormData form;
        for (PmKeyValue& row : body->formdata)
            append_form_row(row, form.fields);
        out.variant = std::move(form);
    } else {
        notes.push_back(body_mode_note(mode));
    }
    return out;
}

model::RequestItem new_request_item(const text::Uuid& id, std::string name, std::string_view method,
                                    std::string url) {
    model::RequestItem request;
    request.id = id;
    request.name = std::move(name);
    request.method = text::to_upper_unicode(method);
    request.url = std::move(url);
    request.auth.variant = model::Auth::Inherit{};
    return request;
}

model::Item convert_request(PmItem& item) {
    Notes notes;
    PmRequest& given = *item.request;
    auto* full = std::get_if<PmRequestFull>(&given);

    std::string method = "GET";
    std::string url;
    if (!full) {
        url = std::move(std::get<std::string>(given));
    } else {
        if (full->method) method = std::move(*full->method);
        if (full->url) {
            if (auto* text = std::get_if<std::string>(&*full->url)) {
                url = std::move(*text);
            } else {
                auto& object = std::get<PmUrlObject>(*full->url);
                url = object.raw ? std::move(*object.raw) : url_from_parts(object);
                for (const PmQuery& entry : object.query)
                    if (entry.disabled) notes.push_back(disabled_query_note(entry.key));
            }
        }
    }

    model::RequestItem request = new_request_item(item.id, std::move(item.name), method, std::move(url));
    if (full) {
        request.headers = convert_rows(full->header);
        request.body = convert_body(full->body, notes);
        request.auth = convert_postman_auth(full->auth, notes);
    }
    request.scripts = convert_scripts(item.event);
    const auto& behavior = item.protocol_profile_behavior;
    if (behavior && behavior->strict_ssl == false) request.tls_verification = model::TlsVerification::off;

    std::string description;
    if (full && full->description)
        description = description_text(*full->description);
    else
        description = optional_description_text(item.description);
    request.description = append_import_notes(std::move(description), notes);
    return model::Item{std::move(request)};
}

model::Variable convert_postman_variable(PmVariable& variable) {
    model::Variable out;
    out.key = std::move(variable.key);
    out.value = take_value_text(variable.value);
    out.enabled = !variable.disabled;
    out.secret = variable.type == "secret";
    return out;
}

// The collection's own items; those inside folders were converted as they
// were read. The list is let go here, not with the collection at the end of
// the import.
std::vector<model::Item> convert_items(std::vector<PmItem> items) {
    std::vector<model::Item> out;
    out.reserve(items.size());
    for (PmItem& item : items) {
        out.push_back(convert_postman_item(item));
        item = PmItem();
    }
    return out;
}

}  // namespace

// An item with a list is a folder, even when it also holds a request
// (which is then left out) or the list is empty.
model::Item convert_postman_item(PmItem& item) {
    if (item.request && !item.item) return convert_request(item);
    Notes notes;
    model::Folder folder;
    folder.id = item.id;
    folder.name = std::move(item.name);
    folder.auth = convert_postman_auth(item.auth, notes);
    folder.scripts = convert_scripts(item.event);
    if (item.item) folder.items = std::move(*item.item);
    folder.description = append_import_notes(optional_description_text(item.description), notes);
    return model::Item{std::move(folder)};
}

model::Project convert_postman_records(PmCollection collection) {
    Notes notes;
    model::Project project;
    project.id = collection.id;
    PmInfo& info = *collection.info;
    project.name = std::move(info.name);
    project.auth = convert_postman_auth(collection.auth, notes);
    project.description = append_import_notes(optional_description_text(info.description), notes);
    project.variables.reserve(collection.variable.size());
    for (PmVariable& variable : collection.variable)
        project.variables.push_back(convert_postman_variable(variable));
    project.scripts = convert_scripts(collection.event);
    project.items = convert_items(std::move(collection.item));
    return project;
}

Result<PmCollection, ImportError> read_postman_collection(std::string_view text) {
    auto collection = deserialize_pm_collection(text);
    if (!collection) return fail(json_error_text(collection.error()));
    if (!collection->info) return fail(ImportError::missing_info());
    const std::string& schema = collection->info->schema;
    if (!schema.empty() && schema.find("v2.1") == std::string::npos)
        return fail(ImportError::unsupported_schema(schema));
    return std::move(collection).value();
}

Result<model::Project, ImportError> convert_postman_collection(std::string_view text) {
    return convert_postman_records(QV_TRY(read_postman_collection(text)));
}

}  // namespace quorvane::interchange::postman
