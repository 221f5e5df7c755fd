#include "core/runner/request_rows.h"

#include <gtest/gtest.h>

namespace quorvane::runner {
namespace {

model::KeyValue row(std::string key, std::string value, bool enabled = true,
                    model::FormFieldKind kind = model::FormFieldKind::text, std::string src = "") {
    return model::KeyValue{std::move(key), std::move(value), enabled, "a description", kind, std::move(src)};
}

TEST(RequestRows, ConvertsCountedRowsAsStored) {
    const auto file = model::FormFieldKind::file;
    const std::vector<model::KeyValue> rows = {
        row("{{k}}", "{{v}}"),
        row("off", "x", false),
        row("", "empty key"),
        row("\xE2\x80\x83", "em space key"),
        row(" spaced ", "v"),
        row("upload", "unused", true, file, "/tmp/{{f}}.bin"),
        row("off file", "", false, file, "/tmp/off"),
        row("blank src", "", true, file, ""),
    };
    EXPECT_FALSE(is_counted_row(rows[3]));
    EXPECT_EQ(
        counted_pairs(rows),
        (run::HeaderList{{"{{k}}", "{{v}}"}, {" spaced ", "v"}, {"upload", "unused"}, {"blank src", ""}}));
    EXPECT_EQ(form_data_fields(rows),
              (std::vector<run::MultipartField>{
                  run::MultipartText{"{{k}}", "{{v}}"}, run::MultipartText{" spaced ", "v"},
                  run::MultipartFile{"upload", "/tmp/{{f}}.bin"}, run::MultipartFile{"blank src", ""}}));
    EXPECT_EQ(form_data_file_paths(rows), (std::vector<std::string>{"/tmp/{{f}}.bin", ""}));
}

TEST(RequestRows, RebuildsRowsFromScriptFields) {
    const std::vector<run::MultipartField> fields = {
        run::MultipartText{"a", "1"}, run::MultipartFile{"f", "/x"}, run::MultipartText{"", ""}};
    EXPECT_EQ(rows_from_script_fields(fields),
              (std::vector<model::KeyValue>{{"a", "1", true, "", model::FormFieldKind::text, ""},
                                            {"f", "", true, "", model::FormFieldKind::file, "/x"},
                                            {"", "", true, "", model::FormFieldKind::text, ""}}));
    // Round trip through the counted view keeps every counted field.
    EXPECT_EQ(form_data_fields(rows_from_script_fields(fields)),
              (std::vector<run::MultipartField>{fields[0], fields[1]}));
}

}  // namespace
}  // namespace quorvane::runner
