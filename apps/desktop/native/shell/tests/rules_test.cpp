/*
 * Pins the shell's rules that turn a text into a decision or a parsed value: which addresses may
 * load, how accelerators and menu descriptions are read, and how the data directory and the
 * instance name follow from an identifier. Most tests run a table through one function, with
 * SCOPED_TRACE naming the row that failed. Refused inputs are listed next to accepted ones, since
 * the refusals are the half that a loosened parser would break unnoticed. The instance name test
 * works on real directories, because symlinks matter to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "apps/desktop/native/shell/accelerator.h"
#include "apps/desktop/native/shell/data_dir.h"
#include "apps/desktop/native/shell/link_opener.h"
#include "apps/desktop/native/shell/menu_model.h"
#include "apps/desktop/native/shell/navigation.h"
#include "apps/desktop/native/shell/single_instance.h"

namespace quorvane::shell {
namespace {

TEST(Navigation, OnlyTheAppOriginItsBlobsAndBlankFrames) {
    const std::pair<std::string_view, bool> cases[] = {
        {"quorvane://localhost/", true},
        {"quorvane://localhost/some/route?x=1", true},
        {"quorvane://localhost", true},
        {"blob:quorvane://localhost/6f1c", true},
        {"about:blank", true},
        {"about:srcdoc", true},
        {"quorvane://localhost.evil.example/", false},
        {"quorvane://localhost@evil/", false},
        {"quorvane://other/", false},
        {"https://example.com/", false},
        {"http://localhost:1420/", false},
        {"blob:https://example.com/1", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"about:blank#x", false},
        {"", false},
    };
    for (const auto& [uri, allowed] : cases) {
        SCOPED_TRACE(std::string(uri));
        EXPECT_EQ(navigation_allowed(uri), allowed);
    }
    // These three pass navigation_allowed above but must not replace the main document; they are
    // for frames only.
    for (std::string_view frame_only : {"blob:quorvane://localhost/6f1c", "about:blank", "about:srcdoc"}) {
        SCOPED_TRACE(std::string(frame_only));
        EXPECT_FALSE(main_document_allowed(frame_only));
    }
    EXPECT_TRUE(main_document_allowed("quorvane://localhost/some/route"));
    // The second argument admits one more origin; without it the same host and port are refused in
    // the table above. Port 14201 begins with the digits of 1420, so here too the origin must be
    // compared to its end.
    EXPECT_TRUE(navigation_allowed("http://localhost:1420/src/main.jsx", "http://localhost:1420"));
    EXPECT_FALSE(navigation_allowed("http://localhost:14201/", "http://localhost:1420"));
}

TEST(Accelerator, PageSyntaxToGtkKeys) {
    // An empty key means the text must be refused, and the flags of that row are then not looked
    // at. `Ctrl++` is the plus key with Ctrl, while `CmdOrCtrl+` ends after its separator and
    // names no key. A letter comes back in lower case even with Shift, which is reported by its
    // flag alone. F24 is the last function key accepted.
    const struct {
        std::string_view text;
        std::optional<std::string> key;
        bool control, shift, alt, super;
    } cases[] = {
        {"CmdOrCtrl+Shift+N", "n", true, true, false, false},
        {"CmdOrCtrl+Comma", "comma", true, false, false, false},
        {"CmdOrCtrl+Backslash", "backslash", true, false, false, false},
        {"CmdOrCtrl+Enter", "Return", true, false, false, false},
        {"Ctrl+Alt+F5", "F5", true, false, true, false},
        {"Super+Space", "space", false, false, false, true},
        {"Ctrl++", "plus", true, false, false, false},
        {"F24", "F24", false, false, false, false},
        {"", std::nullopt, false, false, false, false},
        {"CmdOrCtrl+", std::nullopt, false, false, false, false},
        {"CmdOrCtrl+Shift", std::nullopt, false, false, false, false},
        {"Hyper+N", std::nullopt, false, false, false, false},
        {"Ctrl+N+M", std::nullopt, false, false, false, false},
        {"F25", std::nullopt, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto a = parse_accelerator(c.text);
        // Once both sides agree on having a value, the check of `a` below also covers the
        // dereference of `c.key`.
        ASSERT_EQ(a.has_value(), c.key.has_value());
        if (!a) continue;
        EXPECT_EQ(a->key, *c.key);
        EXPECT_EQ(a->control, c.control);
        EXPECT_EQ(a->shift, c.shift);
        EXPECT_EQ(a->alt, c.alt);
        EXPECT_EQ(a->super, c.super);
    }
}

TEST(MenuModel, ReadsTheBridgesDescriptions) {
    auto menu = parse_menu(R"({"items":[
        {"type":"submenu","label":"File","items":[
            {"type":"item","label":"New request","id":4,"accelerator":"CmdOrCtrl+N","enabled":false},
            {"type":"separator"},
            {"type":"check","label":"Dark","id":5,"checked":true}]},
        {"type":"predefined","item":"SelectAll"}]})");
    ASSERT_TRUE(menu.ok()) << menu.error().message;
    // The sizes are asserted before the entries are indexed, here and for the submenu, so a short
    // list ends the test instead of reading past its end.
    ASSERT_EQ(menu->size(), 2u);
    const MenuEntry& file = (*menu)[0];
    EXPECT_EQ(file.type, MenuEntry::Type::Submenu);
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].id, 4u);
    EXPECT_FALSE(file.items[0].enabled);
    EXPECT_EQ(file.items[0].accelerator->key, "n");
    EXPECT_EQ(file.items[1].type, MenuEntry::Type::Separator);
    EXPECT_TRUE(file.items[2].checked);
    EXPECT_EQ((*menu)[1].predefined, Predefined::SelectAll);
}

TEST(MenuModel, RefusesWhatCannotBeShown) {
    // Builds 40 submenus inside each other. The second loop closes what the first one opened, so
    // the text is well-formed JSON and can be refused for its depth alone.
    std::string deep = R"({"items":)";
    for (int i = 0; i < 40; ++i)
        deep += R"([{"type":"submenu","label":"x","items":)";
    deep += "[]";
    for (int i = 0; i < 40; ++i)
        deep += "}]";
    deep += "}";
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "a menu must be a JSON object"},
        {R"({"items":[{"type":"item"}]})", "a menu entry of type `item` needs a label"},
        {R"({"items":[{"type":"radio","label":"x"}]})", "unknown menu entry type `radio`"},
        {R"({"items":[{"type":"predefined","item":"Print"}]})", "unknown standard menu entry `Print`"},
        {R"({"items":[{"label":"Save","accelerator":"Ctrl+Nope"}]})",
         "invalid accelerator `Ctrl+Nope` for `Save`"},
        {deep, "menus are nested too deeply"},
    };
    // Messages are compared whole, so rewording one in the parser means changing it here. The
    // `Save` entry has no type, yet it is the accelerator that is reported: leaving out the type
    // is not the error.
    for (const auto& [text, message] : cases) {
        // The nested text runs to more than a thousand characters; its start is enough to tell the
        // case.
        SCOPED_TRACE(text.substr(0, 80));
        auto menu = parse_menu(text);
        ASSERT_FALSE(menu.ok());
        EXPECT_EQ(menu.error().message, message);
    }
}

// An empty name or `.` would mean the base itself, `..` its parent, and `a/b` a directory two
// levels down. Each must fail rather than put the data somewhere else.
TEST(DataDir, IdentifierNamesADirectoryBelowTheBase) {
    for (std::string_view bad : {"", "..", ".", "a/b"}) {
        SCOPED_TRACE(std::string(bad));
        EXPECT_FALSE(app_data_dir(bad).ok());
    }
    auto dir = app_data_dir("com.quorvane.desktop");
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(dir->filename(), "com.quorvane.desktop");
}

// Programs meet on the session bus by this name: the same directory by any
// spelling gives one name, any other directory another.
TEST(SingleInstance, OneNamePerDataDirectory) {
    namespace fs = std::filesystem;
    // The random suffix keeps test runs at the same time out of each other's directories.
    const fs::path base =
        fs::temp_directory_path() / ("quorvane-instance-" + std::to_string(std::random_device{}()));
    fs::create_directories(base / "data" / "com.quorvane.desktop");
    // `link` leads to `data`, so one directory can be reached by two paths that differ as text.
    fs::create_directory_symlink(base / "data", base / "link");
    const std::string id = "com.quorvane.desktop";
    const std::string name = instance_name(id, base / "data" / id);
    EXPECT_TRUE(name.starts_with("com.quorvane.desktop.d")) << name;
    // The name is the identifier, `.d` and 32 more characters: 20 + 2 + 32 = 54 here.
    EXPECT_EQ(name.size(), id.size() + 2 + 32);
    for (const fs::path& same :
         {base / "data" / "." / id, base / "link" / id, base / "data" / "x" / ".." / id}) {
        SCOPED_TRACE(same.string());
        EXPECT_EQ(instance_name(id, same), name);
    }
    // Not there yet, as on a first start.
    const std::string fresh = instance_name(id, base / "fresh" / id);
    // `link/..` is the base whether it is resolved on disk or shortened as text, since `data` lies
    // directly in it. The directory itself does not exist, so the name has to come out without it.
    EXPECT_EQ(instance_name(id, base / "link" / ".." / "fresh" / id), fresh);
    // A directory not yet made, one inside the data directory and the one above it: being related
    // to it is not enough to share its name.
    for (const fs::path& other : {base / "fresh" / id, base / "data" / id / "inner", base / "data"}) {
        SCOPED_TRACE(other.string());
        EXPECT_NE(instance_name(id, other), name);
    }
    // A space cannot stand in a bus name, so there is no name to give and the result is empty.
    EXPECT_EQ(instance_name("com.quorvane desktop", base / "data"), "");
    // With an error code the removal does not throw, so leftovers do not fail the test.
    std::error_code ec;
    fs::remove_all(base, ec);
}

// Uses a scheme made up for this test, so that no handler should be found. The wording of the
// error is left open; it only has to say something.
TEST(LinkOpener, ALinkNoApplicationHandlesIsReportedNotOpened) {
    auto opened = open_link("x-quorvane-unhandled:nothing");
    ASSERT_FALSE(opened.ok());
    EXPECT_FALSE(opened.error().message.empty());
}

}  // namespace
}  // namespace quorvane::shell
