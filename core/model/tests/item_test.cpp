/*
 * Checks the item tree of a project in two steps: how folders and requests are read from and
 * written to JSON, and how the lookups walk a tree once it is in memory. The reading tests go
 * through the shared table runner, with one row per input and its exact outcome. The tree tests
 * build projects by hand from small numbered items whose names repeat their ids, so a walk can be
 * compared as a short string. The lookups return pointers into the project, which must therefore
 * stay alive and keep its items in place while results are used.
 */
#include <gtest/gtest.h>

#include "core/model/item.h"
#include "core/model/item_tree.h"
#include "core/model/tests/kinds.h"

namespace quorvane::model {
namespace {

using testing::kId;
using testing::Kind;

// A bare member without braces or commas, so rows can put it before or after the tag. It is built
// from kId at start-up, which works because that inline constant is defined earlier in this
// translation unit.
const std::string id = "\"id\":" + kId;

// The tag may stand anywhere in the object, and unknown members such as variables are skipped
// without checking their contents. Ids are not checked for uniqueness: nested items here reuse
// their parent's id and still read. A braced, upper-case id is accepted.
TEST(Item, ReadsAcrossKinds) {
    // A folder can be given as an array but a request cannot, even inside a folder's items. After
    // the tag a folder has six fields, of which id and name are required, so ["folder",id] reports
    // length 1 and a seventh field reports 7. An integer tag on the outermost item works on the
    // buffered kinds alone, where 0 is folder and 1 is request; one level down it works on all
    // five.
    testing::run_table<Item>({
        {"{\"name\":\"A\"," + id + ",\"type\":\"folder\"}", "ok"},
        {"{\"type\":\"folder\"}", "missing field `id`"},
        {"{\"type\":\"folder\"," + id + "}", "missing field `name`"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"variables\":[{\"key\":1}]}", "ok"},
        {"{" + id + "}", "missing field `type`"},
        {"{\"type\":\"folder\",\"type\":\"folder\"," + id + ",\"name\":\"A\"}",
         "duplicate field `type`",
         {{Kind::value, "ok"}, {Kind::argument, "ok"}, {Kind::imported, "ok"}}},
        {"{\"type\":\"folder\",\"name\":\"A\",\"name\":\"B\"," + id + "}",
         "duplicate field `name`",
         {{Kind::value, "ok"}, {Kind::argument, "ok"}, {Kind::imported, "ok"}}},
        {"{\"type\":\"Folder\"}", "unknown variant `Folder`, expected `folder` or `request`"},
        {"[]", "missing field `type`"},
        {"[\"folder\"," + kId + ",\"A\"]", "ok"},
        {"[\"folder\"]", "invalid length 0, expected struct Folder with 6 elements"},
        {"[\"folder\"," + kId + "]", "invalid length 1, expected struct Folder with 6 elements"},
        // The folder's fields are always read from the buffered rest.
        {"[\"folder\"," + kId + ",\"A\",\"\",{\"type\":\"inherit\"},{},[],7]",
         "invalid length 7, expected 6 elements in sequence"},
        {"[\"request\"," + kId + ",\"R\"]", "invalid type: sequence, expected struct RequestItem"},
        {"{\"type\":1," + id + ",\"name\":\"R\"}",
         "invalid type: integer `1`, expected variant identifier",
         {{Kind::buffered, "ok"}, {Kind::imported, "ok"}}},
        {"null", "invalid type: null, expected internally tagged enum Item"},
        {"5", "invalid type: integer `5`, expected internally tagged enum Item"},
        // Scripts sort before id: the faulty scripts are met before the absent id.
        {"{\"type\":\"folder\",\"scripts\":null,\"name\":\"A\"}",
         "invalid type: null, expected struct Scripts"},
        {"{\"type\":\"folder\",\"id\":\"{00000000-0000-0000-0000-0000000000AB}\",\"name\":\"A\"}", "ok"},
        {"{\"type\":\"folder\",\"id\":\"nope\",\"name\":\"A\"}",
         "UUID parsing failed: invalid character: found `n` at 1"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"items\":[{\"type\":\"folder\"," + id +
             ",\"name\":\"B\",\"items\":[{\"type\":\"folder\"," + id +
             ",\"name\":\"C\",\"description\":null}]}]}",
         "invalid type: null, expected a string"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"items\":[[\"request\"]]}",
         "invalid type: sequence, expected struct RequestItem"},
        {"{\"type\":\"request\"}", "missing field `id`"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"auth\":null}",
         "invalid type: null, expected internally tagged enum Auth"},
        // A folder's or request's own body and auth meet their tags in the buffered rest, on every kind.
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"auth\":{\"type\":2,\"token\":\"t\"}}", "ok"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"auth\":{\"type\":5}}",
         "invalid value: integer `5`, expected variant index 0 <= i < 5"},
        {"{\"type\":\"request\"," + id + ",\"name\":\"R\",\"body\":{\"mode\":1,\"content\":\"x\"}}", "ok"},
        {"{\"type\":\"request\"," + id + ",\"name\":\"R\",\"body\":{\"mode\":4}}",
         "invalid value: integer `4`, expected variant index 0 <= i < 4"},
        {"{\"type\":\"request\"," + id +
             ",\"name\":\"R\",\"headers\":[{\"key\":\"k\",\"type\":{\"file\":{}}}]}",
         "ok"},
        {"{\"type\":\"request\"," + id + "}", "missing field `name`"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"items\":{}}",
         "invalid type: map, expected a sequence"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"description\":null}",
         "invalid type: null, expected a string"},
        // Items inside a folder meet their tag in a buffered value, on every kind.
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"items\":[{\"type\":1," + id + ",\"name\":\"R\"}]}",
         "ok"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"items\":[{\"type\":2}]}",
         "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {"{\"type\":\"folder\"," + id + ",\"name\":\"A\",\"items\":[{\"type\":-1}]}",
         "invalid type: integer `-1`, expected variant identifier"},
    });
}

// The input puts the tag last and carries an unknown member; the output must start with the tag,
// drop that member and spell out the defaults, including the inherit auth and the empty scripts.
TEST(Item, FolderWritesEveryFieldTypeFirst) {
    Item item;
    ASSERT_EQ(testing::read_as<Item>(
                  Kind::text, "{\"name\":\"A\"," + id + ",\"type\":\"folder\",\"variables\":[]}", &item),
              "ok");
    std::string out;
    serialize_item_compact(item, out);
    EXPECT_EQ(
        out,
        "{\"type\":\"folder\",\"id\":\"00000000-0000-0000-0000-0000000000ab\",\"name\":\"A\",\"description\":"
        "\"\","
        "\"auth\":{\"type\":\"inherit\"},\"scripts\":{\"preRequest\":\"\",\"test\":\"\"},\"items\":[]}");
}

// Ids differ in the last byte alone, which leaves room for 256 distinct ones.
text::Uuid uuid(std::uint8_t n) {
    text::Uuid u;
    u.bytes[15] = n;
    return u;
}
Item request(std::uint8_t n) {
    RequestItem r;
    r.id = uuid(n);
    r.name = "R" + std::to_string(n);
    return Item{r};
}
// Takes the children by value and moves them in, so a nested call can be written in place as an
// argument.
Item folder(std::uint8_t n, std::vector<Item> items) {
    Folder f;
    f.id = uuid(n);
    f.name = "F" + std::to_string(n);
    f.items = std::move(items);
    return Item{f};
}

// Gives the request's name and then its folders from the outermost in, for example "R3[F11,F12]".
// It follows the stored pointers, so a null folder entry must not be passed.
std::string describe(const RequestWithFolders& r) {
    std::string s = r.request->name + "[";
    for (std::size_t i = 0; i < r.folders.size(); ++i)
        s += (i ? "," : "") + r.folders[i]->name;
    return s + "]";
}

TEST(ItemTree, WalksInDocumentOrder) {
    // R1, F11[R2, F12[R3]], R4
    Project p;
    p.items = {request(1), folder(11, {request(2), folder(12, {request(3)})}), request(4)};
    std::string all;
    for (const auto& r : collect_project_requests(p))
        all += describe(r) + " ";
    // Document order means that a folder's contents come before its next sibling. The empty
    // brackets after R4 show that F11 and F12 were taken off the folder list again when the walk
    // left them.
    EXPECT_EQ(all, "R1[] R2[F11] R3[F11,F12] R4[] ");

    auto r3 = find_request_with_folders(p, uuid(3));
    ASSERT_TRUE(r3);
    EXPECT_EQ(describe(*r3), "R3[F11,F12]");
    EXPECT_EQ(describe(*find_request_with_folders(p, uuid(4))), "R4[]");
    EXPECT_FALSE(find_request_with_folders(p, uuid(12)));  // folder ids never match
    // This lookup matches folders as well as requests, unlike the one above, so the result's
    // variant must be checked before it is used as either.
    Item* f12 = find_request(p, uuid(12));
    ASSERT_TRUE(f12);
    EXPECT_EQ(std::get<Folder>(f12->variant).name, "F12");
    EXPECT_FALSE(find_request(p, uuid(99)));

    // The extended folder list is given back unchanged when nothing is found.
    std::vector<const Folder*> folders{nullptr};
    // The null entry stands for folders the caller has already collected. The search enters F11
    // and F12 on the way, so it must remove what it added and leave that one entry.
    EXPECT_FALSE(find_request_with_folders_in_items(p.items, uuid(99), folders));
    EXPECT_EQ(folders.size(), 1u);

    // Changes through find_request land in the project.
    std::get<RequestItem>(find_request(p, uuid(3))->variant).url = "changed";
    // Reading the change back through the other lookup shows that both point at the same stored
    // request, not at copies.
    EXPECT_EQ(find_request_with_folders(p, uuid(3))->request->url, "changed");
}

TEST(ItemTree, RepeatedIdsAndEmptyTrees) {
    Project p;
    // A folder and a request share id 5, the folder first; two requests share id 6.
    p.items = {folder(5, {}), request(5), request(6), folder(7, {request(6)})};
    // The first match in document order wins, and here that is the folder at index 0.
    EXPECT_TRUE(std::holds_alternative<Folder>(find_request(p, uuid(5))->variant));
    // The same id now skips the folder and finds the request at index 1. Addresses are compared
    // because the two requests with id 6 have equal contents, and names could not tell which one
    // was found.
    EXPECT_EQ(find_request_with_folders(p, uuid(5))->request, &std::get<RequestItem>(p.items[1].variant));
    EXPECT_EQ(find_request_with_folders(p, uuid(6))->request, &std::get<RequestItem>(p.items[2].variant));
    EXPECT_EQ(find_request(p, uuid(6)), &p.items[2]);
    // Requests 5, 6 and the nested 6 are all collected: repeated ids are not merged, and folders
    // do not count.
    EXPECT_EQ(collect_project_requests(p).size(), 3u);

    Project empty;
    // Nested folders without a request must give an empty result, not an entry for the folders
    // themselves.
    empty.items = {folder(1, {folder(2, {})})};
    EXPECT_TRUE(collect_project_requests(empty).empty());
    EXPECT_FALSE(find_request_with_folders(empty, uuid(3)));
    Project none;
    EXPECT_FALSE(find_request(none, uuid(1)));
}

}  // namespace
}  // namespace quorvane::model
