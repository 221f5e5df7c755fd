#include "core/http/multipart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quorvane::http {
namespace {

TEST(MultipartFileName, LastComponentAndMediaType) {
    const struct {
        const char* src;
        std::optional<std::string> name;
        std::string_view type;
    } cases[] = {
        {"C:\\Users\\me\\Report.PDF", "Report.PDF", "application/pdf"},
        {"/home/me/photo.jpeg", "photo.jpeg", "image/jpeg"},
        {"/home/me/data.json", "data.json", "application/json"},
        {"/home/me/archive.tar.gz", "archive.tar.gz", "application/gzip"},
        {"/home/me/README", "README", "application/octet-stream"},
        {"/home/me/.profile", ".profile", "application/octet-stream"},
        {"/home/me/file.unknownext", "file.unknownext", "application/octet-stream"},
        {"/home/me/dir/..", std::nullopt, "application/octet-stream"},
        {"/home/me/dir/.", "dir", "application/octet-stream"},
        {"/", std::nullopt, "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(multipart_file_name(c.src), c.name);
        EXPECT_EQ(multipart_media_type(c.src), c.type);
    }
}

std::string read_all(const MultipartForm& form) {
    MultipartForm::Reader reader(form);
    std::string out;
    char buf[1000];
    for (;;) {
        auto n = reader.read(buf, sizeof buf);
        EXPECT_TRUE(n.ok());
        if (!n.ok() || n.value() == 0) return out;
        out.append(buf, n.value());
    }
}

class MultipartFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("qv-mp-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return (dir_ / name).string();
    }
    std::filesystem::path dir_;
};

TEST_F(MultipartFiles, EncodesTextAndStreamedFileParts) {
    // Larger than one read step, so the file arrives in several pieces.
    const std::string content(10000, 'z');
    const std::string src = write("notes.txt", content);
    auto form =
        build_multipart_form({run::MultipartText{"a\"b", "1"}, run::MultipartFile{"doc", src}}, false);
    ASSERT_TRUE(form.ok()) << form.error().text();
    const std::string& b = form.value()->boundary();
    const std::string expected =
        "--" + b + "\r\ncontent-disposition: form-data; name=\"a%22b\"\r\n\r\n1\r\n--" + b +
        "\r\ncontent-disposition: form-data; name=\"doc\"; filename=\"notes.txt\"\r\n"
        "content-type: text/plain\r\n\r\n" +
        content + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(read_all(*form.value()), expected);
    EXPECT_EQ(form.value()->content_length(), expected.size());
    // A second pass (a 307 or 308 redirect) reads the same bytes again.
    EXPECT_EQ(read_all(*form.value()), expected);
    EXPECT_EQ(form.value()->content_type(), "multipart/form-data; boundary=" + b);
}

TEST_F(MultipartFiles, RefusalsInFieldOrder) {
    const std::string good = write("ok.bin", "x");
    const std::string missing = (dir_ / "missing.bin").string();
    const struct {
        const char* name;
        std::vector<run::MultipartField> fields;
        bool refuse;
        std::string text;
    } cases[] = {
        {"blank src, shown untrimmed",
         {run::MultipartFile{"f", "  "}},
         false,
         "could not read `  ` for form-data field `f`: no file chosen"},
        {"empty src",
         {run::MultipartFile{"f", ""}},
         false,
         "could not read `` for form-data field `f`: no file chosen"},
        {"missing file after a good one",
         {run::MultipartFile{"a", good}, run::MultipartFile{"b", missing}},
         false,
         "could not read `" + missing + "` for form-data field `b`: No such file or directory"},
        {"local files refused",
         {run::MultipartText{"t", "v"}, run::MultipartFile{"pic", good}},
         true,
         "Quorvane's server does not send local files; form-data field `pic` is a file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = build_multipart_form(c.fields, c.refuse);
        ASSERT_FALSE(form.ok());
        EXPECT_EQ(form.error().text(), c.text);
    }
}

TEST_F(MultipartFiles, FileThatShrinksWhileSentIsAnError) {
    const std::string src = write("shrinks.txt", std::string(100, 'a'));
    auto form = build_multipart_form({run::MultipartFile{"f", src}}, false);
    ASSERT_TRUE(form.ok());
    std::filesystem::resize_file(src, 10);
    MultipartForm::Reader reader(*form.value());
    char buf[4096];
    Result<std::size_t, std::string> n = std::size_t{1};
    while (n.ok() && n.value() > 0)
        n = reader.read(buf, sizeof buf);
    ASSERT_FALSE(n.ok());
    EXPECT_NE(n.error().find("became shorter"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::http
