#include "core/runner/run_data.h"

#include "core/json/number.h"
#include "core/json/text_reader.h"
#include "core/json/writer.h"
#include "core/runner/csv_reader.h"

namespace quorvane::runner {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Result<std::vector<run::DataRow>, DataFileError> parse_csv(std::string_view content) {
    if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
    auto csv_error = [](std::string text) {
        return fail(DataFileError{DataFileError::Kind::Csv, std::move(text)});
    };

    CsvReader reader(content);
    std::vector<std::string> header;
    auto has_header = reader.next(header);
    if (!has_header.ok()) return csv_error(std::move(has_header).error());
    std::vector<run::DataRow> rows;
    if (!*has_header) return rows;

    std::vector<std::string> fields;
    while (true) {
        auto more = reader.next(fields);
        if (!more.ok()) return csv_error(std::move(more).error());
        if (!*more) return rows;
        run::DataRow row;
        for (std::size_t i = 0; i < header.size(); ++i)
            row[header[i]] = std::move(fields[i]);
        rows.push_back(std::move(row));
    }
}

std::string number_text(const json::Value& v) {
    if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    // Shortest round-trip digits; a whole value is shown as the integer a
    // user typed as 3.0, not as "3.0".
    std::string text = json::format_double(v.get<double>());
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

std::string cell_text(const json::Value& v) {
    switch (v.type()) {
        case json::Value::value_t::null:
            return {};
        case json::Value::value_t::string:
            return v.get<std::string>();
        case json::Value::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case json::Value::value_t::number_integer:
        case json::Value::value_t::number_unsigned:
        case json::Value::value_t::number_float:
            return number_text(v);
        default:
            return json::to_compact_text(v);
    }
}

Result<std::vector<run::DataRow>, DataFileError> parse_json(std::string_view content) {
    auto parsed = json::parse_value(content);
    if (!parsed.ok()) return fail(DataFileError{DataFileError::Kind::Json, parsed.error().text()});
    const json::Value& value = *parsed;
    if (!value.is_array()) return fail(DataFileError{DataFileError::Kind::NotArrayOfObjects, {}});
    std::vector<run::DataRow> rows;
    rows.reserve(value.size());
    for (const json::Value& element : value) {
        if (!element.is_object()) return fail(DataFileError{DataFileError::Kind::NotArrayOfObjects, {}});
        run::DataRow row;
        for (const auto& [key, member] : element.items())
            row.emplace(key, cell_text(member));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::string DataFileError::message() const {
    switch (kind) {
        case Kind::Csv:
            return "invalid CSV: " + detail;
        case Kind::Json:
            return "invalid JSON: " + detail;
        case Kind::NotArrayOfObjects:
            break;
    }
    return "a JSON data file must be an array of objects";
}

Result<std::vector<run::DataRow>, DataFileError> parse_run_data(std::string_view content, DataFormat format) {
    return format == DataFormat::Csv ? parse_csv(content) : parse_json(content);
}

}  // namespace quorvane::runner
