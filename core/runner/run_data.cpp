#include "core/runner/run_data.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "core/json/number.h"
#include "core/json/text_reader.h"
#include "core/json/writer.h"
#include "core/runner/csv_reader.h"

namespace quorvane::runner {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

DataFileError too_many_values(const DataLimits& limits) {
    return {DataFileError::Kind::TooManyValues, std::to_string(limits.max_values)};
}

DataFileError too_large(const DataLimits& limits) {
    const std::size_t mib = std::size_t{1} << 20;
    const std::size_t bytes = limits.max_answer_bytes;
    return {DataFileError::Kind::TooLarge,
            bytes % mib == 0 ? std::to_string(bytes / mib) + " MiB" : std::to_string(bytes) + " bytes"};
}

// The answer, written a row at a time as the rows are read, within the
// limits: a row's values are counted before it is written, the answer's
// size after every value.
class Answer {
  public:
    // Room for the largest answer taken is only address space until it is
    // written, and growing a string copies it: reserved at once, the answer
    // costs its own size and never half as much again.
    explicit Answer(const DataLimits& limits) : limits_(limits) {
        out_.reserve(std::min(limits.max_answer_bytes, kMaxDataAnswerBytes) + 1);
        out_.push_back('[');
    }

    // Whether a row of this many values still fits.
    bool takes(std::size_t values) const { return values <= limits_.max_values - values_; }

    Status<DataFileError> begin_row(std::size_t values) {
        if (!takes(values)) return fail(too_many_values(limits_));
        values_ += values;
        if (rows_++ > 0) out_.push_back(',');
        out_.push_back('{');
        first_ = true;
        return Unit{};
    }
    // `key` is the member's name already written as a JSON string.
    Status<DataFileError> value(std::string_view key, std::string_view value) {
        if (!first_) out_.push_back(',');
        first_ = false;
        out_.append(key);
        out_.push_back(':');
        json::append_string(out_, value);
        if (out_.size() > limits_.max_answer_bytes) return fail(too_large(limits_));
        return Unit{};
    }
    void end_row() { out_.push_back('}'); }

    Result<std::string, DataFileError> finish() && {
        out_.push_back(']');
        if (out_.size() > limits_.max_answer_bytes) return fail(too_large(limits_));
        return std::move(out_);
    }

  private:
    const DataLimits& limits_;
    std::string out_;
    std::size_t values_ = 0;
    std::size_t rows_ = 0;
    bool first_ = true;
};

std::string as_json_string(std::string_view text) {
    std::string out;
    json::append_string(out, text);
    return out;
}

// The answer's columns from the header: its distinct names in byte order,
// each with the field it takes (the last of equal names) and its name as
// written in the answer.
struct Column {
    std::size_t field;
    std::string key;
};

std::vector<Column> columns_of(const std::vector<std::string>& header) {
    std::vector<std::size_t> order(header.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return header[a] < header[b]; });
    std::vector<Column> columns;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && header[order[i + 1]] == header[order[i]]) continue;
        columns.push_back({order[i], as_json_string(header[order[i]])});
    }
    return columns;
}

Result<std::string, DataFileError> parse_csv(std::string_view content, const DataLimits& limits) {
    if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
    CsvReader reader(content, limits.max_values);
    auto read = [&](std::vector<std::string>& fields) -> Result<bool, DataFileError> {
        auto more = reader.next(fields);
        if (more.ok()) return *more;
        if (reader.too_many_fields()) return fail(too_many_values(limits));
        return fail(DataFileError{DataFileError::Kind::Csv, std::move(more).error()});
    };

    Answer answer(limits);
    std::vector<std::string> fields;
    if (!QV_TRY(read(fields))) return std::move(answer).finish();
    const std::vector<Column> columns = columns_of(fields);
    while (QV_TRY(read(fields))) {
        QV_TRY(answer.begin_row(columns.size()));
        for (const Column& column : columns)
            QV_TRY(answer.value(column.key, fields[column.field]));
        answer.end_row();
    }
    return std::move(answer).finish();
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

// Whatever stopped the reading of rows, the whole text read as one value
// tells which failure it is: a syntax error anywhere comes first, as it
// would for any JSON reader; valid JSON of another shape is the other.
DataFileError json_failure(std::string_view content) {
    auto parsed = json::parse_value(content);
    if (!parsed.ok()) return {DataFileError::Kind::Json, parsed.error().text()};
    return {DataFileError::Kind::NotArrayOfObjects, {}};
}

// The array is read an element at a time, and each element's members as
// values of their own, as the whole text would be read as one value; no
// tree of the whole file is made.
Result<std::string, DataFileError> parse_json(std::string_view content, const DataLimits& limits) {
    json::TextReader reader(content);
    Answer answer(limits);
    auto read_rows = [&]() -> Result<bool, DataFileError> {
        if (reader.skip_ws() != '[' || !reader.enter().ok()) return false;
        bool first_row = true;
        for (;;) {
            auto more = reader.array_next(first_row);
            if (!more.ok()) return false;
            if (!*more) break;
            if (reader.skip_ws() != '{' || !reader.enter().ok()) return false;
            // A repeated name keeps its last value.
            std::map<std::string, std::string> row;
            bool first_member = true;
            for (;;) {
                auto key = reader.object_next_key(first_member);
                if (!key.ok()) return false;
                if (!*key) break;
                std::string name(**key);
                if (!reader.colon().ok()) return false;
                auto value = reader.parse_value();
                if (!value.ok()) return false;
                row.insert_or_assign(std::move(name), cell_text(*value));
                if (!answer.takes(row.size())) return fail(too_many_values(limits));
            }
            reader.leave();
            if (!reader.end_object().ok()) return false;
            QV_TRY(answer.begin_row(row.size()));
            for (const auto& [name, text] : row)
                QV_TRY(answer.value(as_json_string(name), text));
            answer.end_row();
        }
        reader.leave();
        return reader.end_array().ok() && reader.end().ok();
    };
    if (!QV_TRY(read_rows())) return fail(json_failure(content));
    return std::move(answer).finish();
}

}  // namespace

std::string DataFileError::message() const {
    switch (kind) {
        case Kind::Csv:
            return "invalid CSV: " + detail;
        case Kind::Json:
            return "invalid JSON: " + detail;
        case Kind::TooManyValues:
            return "a data file can hold at most " + detail + " values (rows times columns)";
        case Kind::TooLarge:
            return "the rows of a data file can take at most " + detail;
        case Kind::NotArrayOfObjects:
            break;
    }
    return "a JSON data file must be an array of objects";
}

Result<std::string, DataFileError> parse_run_data(std::string_view content, DataFormat format,
                                                  const DataLimits& limits) {
    return format == DataFormat::Csv ? parse_csv(content, limits) : parse_json(content, limits);
}

}  // namespace quorvane::runner
