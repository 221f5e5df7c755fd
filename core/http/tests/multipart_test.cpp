#include "core/http/multipart.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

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

// Set from another thread, waited for on this one.
struct Signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
    void raise() {
        std::lock_guard lock(mutex);
        set = true;
        changed.notify_all();
    }
    void wait_and_clear() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return set; });
        set = false;
    }
};

// The whole body, waiting wherever the reader waits for a file's piece.
std::string read_all(std::shared_ptr<const MultipartForm> form, std::size_t* waits = nullptr) {
    auto woken = std::make_shared<Signal>();
    MultipartForm::Reader reader(std::move(form), [woken] { woken->raise(); });
    std::string out;
    char buf[1000];
    for (;;) {
        auto n = reader.read(buf, sizeof buf);
        EXPECT_TRUE(n.ok()) << n.error();
        if (!n.ok() || n.value() == 0) return out;
        if (n.value() == MultipartForm::Reader::kWait) {
            if (waits) ++*waits;
            woken->wait_and_clear();
            continue;
        }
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
    EXPECT_EQ(read_all(form.value()), expected);
    EXPECT_EQ(form.value()->content_length(), expected.size());
    // A second pass (a 307 or 308 redirect) reads the same bytes again.
    EXPECT_EQ(read_all(form.value()), expected);
    EXPECT_EQ(form.value()->content_type(), "multipart/form-data; boundary=" + b);
}

TEST_F(MultipartFiles, RefusalsInFieldOrder) {
    const std::string good = write("ok.bin", "x");
    const std::string missing = (dir_ / "missing.bin").string();
    // Nobody writes it: opened as a file is, it would block for ever.
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
        {"a directory",
         {run::MultipartFile{"d", dir_.string()}},
         false,
         "could not read `" + dir_.string() + "` for form-data field `d`: Is a directory"},
        {"a FIFO after a good file",
         {run::MultipartFile{"a", good}, run::MultipartFile{"f", fifo}},
         false,
         "could not read `" + fifo + "` for form-data field `f`: not a regular file"},
        {"a device",
         {run::MultipartFile{"z", "/dev/zero"}},
         false,
         "could not read `/dev/zero` for form-data field `z`: not a regular file"},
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

// On a file thread the bytes are the same, read a piece ahead.
TEST_F(MultipartFiles, FilesAreReadOnTheirThreadAPieceAhead) {
    std::string content;
    for (int i = 0; content.size() < 300000; ++i)
        content += std::to_string(i) + ",";
    const std::string src = write("big.csv", content);
    const std::string small = write("small.txt", "hello");
    const std::vector<run::MultipartField> fields{run::MultipartFile{"a", src}, run::MultipartText{"t", "v"},
                                                  run::MultipartFile{"b", small}};
    auto direct = build_multipart_form(fields, false);
    ASSERT_TRUE(direct.ok()) << direct.error().text();
    auto threaded = build_multipart_form(fields, false, {FileThread::start(), {}});
    ASSERT_TRUE(threaded.ok()) << threaded.error().text();
    // The boundaries differ; the rest does not.
    const auto unbounded = [](std::string body, const std::string& boundary) {
        for (std::size_t at; (at = body.find(boundary)) != std::string::npos;)
            body.erase(at, boundary.size());
        return body;
    };
    const std::string expected = unbounded(read_all(direct.value()), direct.value()->boundary());
    EXPECT_NE(expected.find(content + "\r\n"), std::string::npos);
    std::size_t waits = 0;
    EXPECT_EQ(unbounded(read_all(threaded.value(), &waits), threaded.value()->boundary()), expected);
    EXPECT_EQ(unbounded(read_all(threaded.value()), threaded.value()->boundary()), expected);
    // At most one wait per piece: the first, and any the thread fell behind.
    EXPECT_LE(waits, 1 + content.size() / (64 * 1024) + 1);
}

TEST_F(MultipartFiles, FileThatShrinksWhileSentIsAnError) {
    const std::string src = write("shrinks.txt", std::string(100, 'a'));
    auto form = build_multipart_form({run::MultipartFile{"f", src}}, false);
    ASSERT_TRUE(form.ok());
    std::filesystem::resize_file(src, 10);
    MultipartForm::Reader reader(form.value());
    char buf[4096];
    Result<std::size_t, std::string> n = std::size_t{1};
    while (n.ok() && n.value() > 0)
        n = reader.read(buf, sizeof buf);
    ASSERT_FALSE(n.ok());
    EXPECT_NE(n.error().find("became shorter"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::http
