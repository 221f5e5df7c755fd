/*
 * Picks the rows of a request that count and reshapes them into header pairs, multipart fields or
 * file paths, and turns fields back into rows. The three forward conversions share one test and
 * keep row order, so the file paths match the file fields one to one. Each conversion returns a
 * new list and leaves its input unchanged.
 */
#include "core/runner/request_rows.h"

#include "core/text/unicode.h"

namespace quorvane::runner {

bool is_counted_row(const model::KeyValue& row) {
    return row.enabled && !text::trim_unicode_whitespace(row.key).empty();
}

run::HeaderList counted_pairs(const std::vector<model::KeyValue>& rows) {
    run::HeaderList pairs;
    for (const model::KeyValue& row : rows) {
        // Repeated keys stay separate pairs, and an empty value does not drop a row.
        if (is_counted_row(row)) pairs.emplace_back(row.key, row.value);
    }
    return pairs;
}

std::vector<run::MultipartField> form_data_fields(const std::vector<model::KeyValue>& rows) {
    std::vector<run::MultipartField> fields;
    for (const model::KeyValue& row : rows) {
        if (!is_counted_row(row)) continue;
        // A file row's value is not carried over, nor is a text row's src.
        if (row.kind == model::FormFieldKind::file) {
            fields.emplace_back(run::MultipartFile{row.key, row.src});
        } else {
            fields.emplace_back(run::MultipartText{row.key, row.value});
        }
    }
    return fields;
}

std::vector<std::string> form_data_file_paths(const std::vector<model::KeyValue>& rows) {
    std::vector<std::string> paths;
    for (const model::KeyValue& row : rows) {
        if (is_counted_row(row) && row.kind == model::FormFieldKind::file) paths.push_back(row.src);
    }
    return paths;
}

std::vector<model::KeyValue> rows_from_script_fields(const std::vector<run::MultipartField>& fields) {
    std::vector<model::KeyValue> rows;
    rows.reserve(fields.size());
    for (const run::MultipartField& field : fields) {
        model::KeyValue row;
        // No field is filtered out here: one with a blank key becomes an enabled row, which
        // is_counted_row still rejects.
        row.enabled = true;
        if (const auto* text_field = std::get_if<run::MultipartText>(&field)) {
            row.key = text_field->key;
            row.value = text_field->value;
            row.kind = model::FormFieldKind::text;
        } else {
            const auto& file = std::get<run::MultipartFile>(field);
            row.key = file.key;
            row.src = file.src;
            row.kind = model::FormFieldKind::file;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quorvane::runner
