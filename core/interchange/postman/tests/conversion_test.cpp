/*
 * Runs Postman collections through the conversion and compares the resulting project with expected
 * text, mostly as compact JSON. The helpers nest: convert_request wraps a request into an item,
 * convert_item wraps that into a list, and convert adds a valid info block and hands the whole to
 * convert_text. Failures are checked on convert_postman_collection directly, by message. One test
 * splits the work into read_postman_collection and convert_postman_records, because only the time
 * between the two steps shows when ids are made. Ids differ from run to run, so other tests check
 * their count and version or clear them before comparing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/interchange/postman/conversion.h"
#include "core/json/record.h"
#include "core/model/item.h"

namespace quorvane::interchange::postman {
namespace {

// The conversion refuses a collection without info, so the helpers put this block in front of
// whatever members a test supplies.
const std::string kInfo =
    R"("info":{"name":"C","schema":"https://schema.example/json/collection/v2.1.0/collection.json"})";

// A failed conversion is reported with its input and message, and an empty project is returned so
// that the caller can go on. The helpers use EXPECT because the ASSERT macros of GoogleTest work
// only in functions that return void.
model::Project convert_text(const std::string& text) {
    auto r = convert_postman_collection(text);
    EXPECT_TRUE(r.ok()) << text << " -> " << (r.ok() ? "" : r.error().message());
    return r.ok() ? std::move(r).value() : model::Project{};
}
// Takes at least one member, without outer braces: the comma after the info block would otherwise
// be left dangling and fail the file.
model::Project convert(const std::string& members) {
    return convert_text("{" + kInfo + "," + members + "}");
}

// The one item of a collection holding just it.
model::Item convert_item(const std::string& item) {
    model::Project p = convert(R"("item":[)" + item + "]");
    EXPECT_EQ(p.items.size(), 1u) << item;
    // With no item to give, front() would be undefined, so a default item stands in after the
    // failure was reported.
    return p.items.empty() ? model::Item{} : p.items.front();
}
model::RequestItem convert_request(const std::string& request) {
    model::Item item = convert_item(R"({"name":"r","request":)" + request + "}");
    // The pointer leads into the local item, so the request is copied out by the return value
    // before that item goes away.
    auto* r = std::get_if<model::RequestItem>(&item.variant);
    EXPECT_TRUE(r) << request;
    return r ? *r : model::RequestItem{};
}

TEST(PostmanConversion, VersionCheckAndReadingFailures) {
    struct Case {
        std::string text;
        std::string expected;  // "ok" or the import error's message
    };
    // A missing info is refused, but an info without a schema, or with an empty one, passes.
    // Otherwise the schema is looked at for its version, with case: "v2.1" alone is enough,
    // "V2.1.0" is not. Reading errors carry line and column: in {"item":null} the null ends at
    // column 12, and an empty text gives column 0.
    const std::vector<Case> cases = {
        {"{}", "missing `info.schema` (not a Postman v2.1 collection)"},
        {"[]", "missing `info.schema` (not a Postman v2.1 collection)"},
        {R"({"info":null,"item":[]})", "missing `info.schema` (not a Postman v2.1 collection)"},
        // The first format: requests and folders at the top, no info.
        {R"({"id":"c1","name":"Old","order":["r1"],"folders":[],"requests":[{"id":"r1","url":"https://a.test"}]})",
         "missing `info.schema` (not a Postman v2.1 collection)"},
        {R"({"info":{"name":"n"}})", "ok"},
        {R"({"info":{"name":"n","schema":""}})", "ok"},
        {R"({"info":{"name":"n","schema":"v2.1"}})", "ok"},
        {R"({"info":{"name":"n","schema":"https://schema.example/collection/v2.1.0/collection.json"}})",
         "ok"},
        {R"({"info":{"name":"n","schema":"x/v2.0.0/y"}})",
         "unsupported Postman schema `x/v2.0.0/y` (only v2.1 is supported)"},
        {R"({"info":{"name":"n","schema":"x/V2.1.0/y"}})",
         "unsupported Postman schema `x/V2.1.0/y` (only v2.1 is supported)"},
        {R"({"info":{"name":"n","schema":"x/v2.2.0/y"}})",
         "unsupported Postman schema `x/v2.2.0/y` (only v2.1 is supported)"},
        {R"({"item":null})",
         "the file is not valid JSON: invalid type: null, expected a sequence at line 1 column 12"},
        {"\xEF\xBB\xBF{\"info\":{\"name\":\"n\"}}",
         "the file is not valid JSON: expected value at line 1 column 1"},
        {"", "the file is not valid JSON: EOF while parsing a value at line 1 column 0"},
        // Reading comes first: a bad item fails before the missing info is seen.
        {"{\n  \"item\": [{\"name\": 1}]\n}",
         "the file is not valid JSON: invalid type: integer `1`, expected a string at line 2 column 21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = convert_postman_collection(c.text);
        // Both outcomes become one string, so accepted and refused texts fit in the same table.
        EXPECT_EQ(r.ok() ? "ok" : r.error().message(), c.expected);
    }
}

TEST(PostmanConversion, RequestsMethodsUrlsAndBodies) {
    struct Case {
        std::string request;
        std::string method;
        std::string url;
        std::string body;  // compact JSON of the converted body
    };
    // Missing and empty differ: no method means GET, an empty one stays empty. Upper-casing
    // follows Unicode, so one ß becomes SS and "straße" gives STRASSE. Body modes and languages
    // match with their case: "Raw" drops the body, "JSON" falls back to text. A file field with
    // the sources ["/a.txt",3,"/b.txt"] becomes two fields that share key, flag and description;
    // the 3 is skipped and the value is ignored. A file field without a usable source stays,
    // without "src".
    const std::vector<Case> cases = {
        {R"("https://a.test/x")", "GET", "https://a.test/x", R"({"mode":"none"})"},
        {"{}", "GET", "", R"({"mode":"none"})"},
        {"[]", "GET", "", R"({"mode":"none"})"},
        {R"({"method":"patch","url":"u"})", "PATCH", "u", R"({"mode":"none"})"},
        {R"({"method":""})", "", "", R"({"mode":"none"})"},
        {R"({"method":"stra\u00dfe"})", "STRASSE", "", R"({"mode":"none"})"},
        {R"({"url":{"host":["a","test"],"path":["x"]}})", "GET", "a.test/x", R"({"mode":"none"})"},
        {R"({"url":{"raw":"https://a.test/?q=1","query":[{"key":"q","value":"1"}]}})", "GET",
         "https://a.test/?q=1", R"({"mode":"none"})"},
        {R"({"body":{"mode":"raw","raw":"x","disabled":true}})", "GET", "", R"({"mode":"none"})"},
        {R"({"body":{"raw":"x"}})", "GET", "", R"({"mode":"none"})"},
        {R"({"body":{"mode":"Raw","raw":"x"}})", "GET", "", R"({"mode":"none"})"},
        {R"({"body":{"mode":"raw"}})", "GET", "", R"({"mode":"raw","content":"","language":"text"})"},
        {R"({"body":{"mode":"raw","raw":"{}"}})", "GET", "",
         R"({"mode":"raw","content":"{}","language":"text"})"},
        {R"({"body":{"mode":"raw","raw":"{}","options":{"raw":{"language":"JSON"}}}})", "GET", "",
         R"({"mode":"raw","content":"{}","language":"text"})"},
        {R"({"body":{"mode":"raw","raw":"<a/>","options":{"raw":{"language":"xml"}}}})", "GET", "",
         R"({"mode":"raw","content":"<a/>","language":"xml"})"},
        {R"({"body":{"mode":"raw","raw":"{}","options":{"raw":{"language":"json"}},"urlencoded":[{"key":"u"}]}})",
         "GET", "", R"({"mode":"raw","content":"{}","language":"json"})"},
        {R"({"body":{"mode":"urlencoded","urlencoded":[{"key":"a","value":1,"disabled":true},{"key":"b","type":"file"}]}})",
         "GET", "",
         R"({"mode":"urlEncoded","fields":[{"key":"a","value":"1","enabled":false,"description":""},{"key":"b","value":"","enabled":true,"description":""}]})"},
        {R"({"body":{"mode":"formdata","formdata":[
             {"key":"doc","type":"file","src":["/a.txt",3,"/b.txt"],"value":"ignored","description":"two","disabled":true},
             {"key":"one","type":"file","src":"/c.txt"},
             {"key":"none","type":"file"},
             {"key":"num","type":"file","src":7},
             {"key":"t","type":"text","value":{"b":1,"a":[true,null]}},
             {"key":"plain","value":"v"}]}})",
         "GET", "",
         R"({"mode":"formData","fields":[)"
         R"({"key":"doc","value":"","enabled":false,"description":"two","type":"file","src":"/a.txt"},)"
         R"({"key":"doc","value":"","enabled":false,"description":"two","type":"file","src":"/b.txt"},)"
         R"({"key":"one","value":"","enabled":true,"description":"","type":"file","src":"/c.txt"},)"
         R"({"key":"none","value":"","enabled":true,"description":"","type":"file"},)"
         R"({"key":"num","value":"","enabled":true,"description":"","type":"file"},)"
         R"({"key":"t","value":"{\"a\":[true,null],\"b\":1}","enabled":true,"description":""},)"
         R"({"key":"plain","value":"v","enabled":true,"description":""}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Each case goes through a whole collection, so the request is read by the same path as a
        // real import.
        const model::RequestItem r = convert_request(c.request);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url, c.url);
        // The body is compared as text, which also catches a member that is written when it should
        // be left out, such as "src" on a file field without a path.
        EXPECT_EQ(json::to_compact(r.body), c.body);
    }
}

// Vendor collections may describe a URL by its parts alone, without its
// raw text: read as that text, it would import as the empty URL.
TEST(PostmanConversion, AUrlObjectWithoutRawTextIsMadeFromItsParts) {
    struct Case {
        std::string url;  // the URL object
        std::string expected;
    };
    // The text is protocol, "://", host joined by dots, ":" and port, path joined by slashes, "?"
    // and query, "#" and hash, with empty parts leaving out their separators. A null or missing
    // query value gives the bare key and an empty one gives "d=", so the second case yields
    // a=1&b&d=&e&n=2 once the disabled c is gone. A path of [""] still adds the slash, while the
    // path "" adds nothing.
    const std::vector<Case> cases = {
        {R"({"host":["{{baseUrl}}"],"path":["v2","accounts","{{accountId}}"],"query":[{"key":"lang","value":"en"}]})",
         "{{baseUrl}}/v2/accounts/{{accountId}}?lang=en"},
        {R"({"protocol":"https","host":"api.example.com","port":"8443","path":"/v1/items","hash":"top",
             "query":[{"key":"a","value":"1"},{"key":"b","value":null},{"key":"c","value":"3","disabled":true},
                      {"key":"d","value":""},{"key":"e"},{"key":"n","value":2}]})",
         "https://api.example.com:8443/v1/items?a=1&b&d=&e&n=2#top"},
        {R"({"protocol":"http","host":["api","example","com"],"path":[{"type":"string","value":"users"},":id"]})",
         "http://api.example.com/users/:id"},
        {R"({"host":"h","path":"x/y"})", "h/x/y"},
        {R"({"host":["h"],"port":8080,"path":[""]})", "h:8080/"},
        {R"({"protocol":"","host":["h"],"port":"","path":"","hash":""})", "h"},
        {R"({"host":[],"path":[],"query":[{"key":"off","disabled":true}]})", ""},
        {R"({"query":[{"key":"q","value":"1"}],"hash":"f"})", "?q=1#f"},
        // Raw text wins whenever it is there, an empty one too.
        {R"({"raw":"https://raw.test/x","protocol":"http","host":["other"],"path":["p"],"query":[{"key":"q","value":"1"}]})",
         "https://raw.test/x"},
        {R"({"raw":"","host":["other"],"path":["p"]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Only the URL is compared; the note left by a disabled entry is checked once, after the
        // loop.
        EXPECT_EQ(convert_request(R"({"url":)" + c.url + "}").url, c.expected);
    }
    // A disabled entry is left out of the URL and keeps its note.
    EXPECT_EQ(convert_request(R"({"url":{"host":["h"],"query":[{"key":"c","value":"3","disabled":true}]}})")
                  .description,
              "> Quorvane import: disabled query parameter `c` was dropped (disabled parameters are not "
              "supported yet)");
}

TEST(PostmanConversion, HeadersVariablesAndTls) {
    // The headers cover a number, an object, a disabled entry, a description given as an object,
    // and a value without a key.
    const model::RequestItem r = convert_request(R"({"header":[
        {"key":"N","value":5},{"key":"O","value":{"z":1,"a":"b"}},{"key":"Off","value":"x","disabled":true},
        {"key":"D","description":{"content":"about","type":"text/plain"}},{"value":"only"}]})");
    // Values that are not strings become their compact JSON, with an object's members in key
    // order: {"z":1,"a":"b"} turns into {"a":"b","z":1}. A string is taken as it is, without
    // quotes, and a missing value becomes the empty text. Disabled headers are kept and switched
    // off, not dropped like disabled query parameters.
    EXPECT_EQ(json::to_compact(r.headers),
              R"([{"key":"N","value":"5","enabled":true,"description":""},)"
              R"({"key":"O","value":"{\"a\":\"b\",\"z\":1}","enabled":true,"description":""},)"
              R"({"key":"Off","value":"x","enabled":false,"description":""},)"
              R"({"key":"D","value":"","enabled":true,"description":"about"},)"
              R"({"key":"","value":"only","enabled":true,"description":""}])");
    // The short form of a request, a bare URL string, has no place for headers.
    EXPECT_TRUE(convert_request(R"("u")").headers.empty());

    const model::Project p = convert(R"("variable":[
        {"key":"plain","value":"v"},{"key":"secret","value":"s","type":"secret"},{"key":"off","disabled":true},
        {"key":"n","value":-2.5,"type":"Secret"},{"key":"b","value":false},{"key":"o","value":{"a":[1]}}])");
    // Just the exact type "secret" marks a variable as secret; "Secret" does not. Values become
    // text by the same rule as for headers, so false turns into "false" and -2.5 keeps its sign
    // and fraction.
    EXPECT_EQ(json::to_compact(p.variables),
              R"([{"key":"plain","value":"v","enabled":true,"secret":false},)"
              R"({"key":"secret","value":"s","enabled":true,"secret":true},)"
              R"({"key":"off","value":"","enabled":false,"secret":false},)"
              R"({"key":"n","value":"-2.5","enabled":true,"secret":false},)"
              R"({"key":"b","value":"false","enabled":true,"secret":false},)"
              R"({"key":"o","value":"{\"a\":[1]}","enabled":true,"secret":false}])");

    struct Tls {
        std::string behavior;
        model::TlsVerification expected;
    };
    // Only an explicit false turns verification off. True does not force it on but leaves the
    // setting inherited, as null and a missing member do.
    for (const Tls& c : std::vector<Tls>{{R"({"strictSSL":false})", model::TlsVerification::off},
                                         {R"({"strictSSL":true})", model::TlsVerification::inherit},
                                         {R"({"strictSSL":null})", model::TlsVerification::inherit},
                                         {R"({})", model::TlsVerification::inherit}}) {
        SCOPED_TRACE(c.behavior);
        model::Item item = convert_item(R"({"request":"u","protocolProfileBehavior":)" + c.behavior + "}");
        EXPECT_EQ(std::get<model::RequestItem>(item.variant).tls_verification, c.expected);
    }
}

TEST(PostmanConversion, AuthAtEveryLevel) {
    struct Case {
        std::string auth;
        std::string expected;  // compact JSON of the converted auth
    };
    // Parameters come from a list of key and value entries; an object in its place yields empty
    // fields. Entries without a string key are passed over, and the first match decides: in the
    // "late" case the first token entry has no value, so the token stays empty. An API key goes
    // into the header unless "in" is exactly "query". Unknown types, including "Bearer" with a
    // capital, turn into No Auth, while a null auth inherits.
    const std::vector<Case> cases = {
        {"null", R"({"type":"inherit"})"},
        {R"({"type":"inherit"})", R"({"type":"inherit"})"},
        {R"({"type":"noauth"})", R"({"type":"noAuth"})"},
        {R"({"type":"bearer","bearer":[{"key":"token","value":"t0k","type":"string"}]})",
         R"({"type":"bearer","token":"t0k"})"},
        {R"({"type":"bearer","bearer":{"token":"t0k"}})", R"({"type":"bearer","token":""})"},
        {R"({"type":"bearer"})", R"({"type":"bearer","token":""})"},
        {R"({"type":"bearer","bearer":[1,{"key":1},{"key":"token"},{"key":"token","value":"late"}]})",
         R"({"type":"bearer","token":""})"},
        {R"({"type":"basic","basic":[{"key":"password","value":"p"},{"key":"username","value":"u"}]})",
         R"({"type":"basic","username":"u","password":"p"})"},
        {R"({"type":"apikey","apikey":[{"key":"key","value":"X-Key"},{"key":"value","value":5}]})",
         R"({"type":"apiKey","key":"X-Key","value":"5","location":"header"})"},
        {R"({"type":"apikey","apikey":[{"key":"in","value":"header"}]})",
         R"({"type":"apiKey","key":"","value":"","location":"header"})"},
        {R"({"type":"apikey","apikey":[{"key":"key","value":"k"},{"key":"in","value":"query"}]})",
         R"({"type":"apiKey","key":"k","value":"","location":"query"})"},
        {R"({"type":"apikey","apikey":[{"key":"in","value":"Query"}]})",
         R"({"type":"apiKey","key":"","value":"","location":"header"})"},
        {R"({"type":"Bearer","Bearer":[{"key":"token","value":"t"}]})", R"({"type":"noAuth"})"},
        {R"({"type":"oauth2","oauth2":[]})", R"({"type":"noAuth"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.auth);
        // The same auth is tried on the collection, on a folder and on a request object, and has
        // to come out alike in all three.
        const model::Project p = convert(R"("auth":)" + c.auth);
        EXPECT_EQ(json::to_compact(p.auth), c.expected);
        model::Item folder = convert_item(R"({"item":[],"auth":)" + c.auth + "}");
        EXPECT_EQ(json::to_compact(std::get<model::Folder>(folder.variant).auth), c.expected);
        EXPECT_EQ(json::to_compact(convert_request(R"({"auth":)" + c.auth + "}").auth), c.expected);
    }
    // A request takes the auth of its request object, never of its item.
    model::Item item = convert_item(R"({"request":{},"auth":{"type":"noauth"}})");
    EXPECT_EQ(json::to_compact(std::get<model::RequestItem>(item.variant).auth), R"({"type":"inherit"})");
}

TEST(PostmanConversion, ImportNotesJoinTheirOwnDescription) {
    // Each level has something that cannot be imported, and its note must land in the description
    // of that level and no other. The items differ in where their description comes from and in
    // whether there is anything to note.
    const model::Project p = convert_text(R"({
        "info":{"name":"C","description":"About the API"},
        "auth":{"type":"oauth2"},
        "item":[
          {"name":"f","description":{"content":"Folder text"},"auth":{"type":"digest"},"item":[
            {"name":"r","description":"item text","request":{
              "description":"request text",
              "url":{"raw":"u","query":[{"key":"a","disabled":true},{"key":"b"},{"key":"c","disabled":true}]},
              "body":{"mode":"graphql"},
              "auth":{"type":"hawk"}}},
            {"name":"plain","description":"item text","request":{"body":{"mode":"file"}}},
            {"name":"clean","request":{"url":"u"}}]}
        ]})");
    const std::string prefix = "> Quorvane import: ";
    // A blank line separates the notes from a description that was already there.
    EXPECT_EQ(p.description, "About the API\n\n" + prefix +
                                 "auth type `oauth2` is not supported yet and was set to No Auth");
    const auto& folder = std::get<model::Folder>(p.items.at(0).variant);
    EXPECT_EQ(folder.description,
              "Folder text\n\n" + prefix + "auth type `digest` is not supported yet and was set to No Auth");
    ASSERT_EQ(folder.items.size(), 3u);
    // The request's own description wins over the item's, so "item text" is gone. The notes follow
    // in a set order, query parameters, then body, then auth, each on a line of its own with the
    // prefix repeated. Parameter b is enabled and leaves no note.
    EXPECT_EQ(std::get<model::RequestItem>(folder.items[0].variant).description,
              "request text\n\n" + prefix +
                  "disabled query parameter `a` was dropped (disabled parameters are not supported yet)\n" +
                  prefix +
                  "disabled query parameter `c` was dropped (disabled parameters are not supported yet)\n" +
                  prefix + "body mode `graphql` is not supported yet and was dropped\n" + prefix +
                  "auth type `hawk` is not supported yet and was set to No Auth");
    // Here the request has no description of its own, so the item's is used.
    EXPECT_EQ(std::get<model::RequestItem>(folder.items[1].variant).description,
              "item text\n\n" + prefix + "body mode `file` is not supported yet and was dropped");
    // With nothing to note and no text given, the description stays empty and does not even get
    // the separating blank line.
    EXPECT_EQ(std::get<model::RequestItem>(folder.items[2].variant).description, "");

    // Without a description the note stands first, with no blank line before it.
    const model::RequestItem alone = convert_request(R"({"auth":{"type":"ntlm"}})");
    EXPECT_EQ(alone.description, prefix + "auth type `ntlm` is not supported yet and was set to No Auth");
}

TEST(PostmanConversion, ItemKindsScriptsAndIds) {
    // The raw string uses a ~ in its delimiter because the scripts contain )" sequences, which
    // would end a plain raw string early.
    const model::Project p = convert(R"~(
        "event":[{"listen":"prerequest","script":{"exec":["const t = pm.variables.get('t');","pm.request.headers.add(t);"]}},
                 {"listen":"prerequest","script":{"exec":"console.log('pm.x')"}},
                 {"listen":"prerequest"},
                 {"listen":"test","script":{"exec":[]}},
                 {"listen":"test","script":{"exec":"pm.test('ok')"}},
                 {"listen":"Test","script":{"exec":"pm.never()"}}],
        "item":[
          {"name":"both","item":[{"name":"child","request":"u"}],"request":"lost"},
          {"name":"neither"},
          {"name":"empty list","item":[],"request":{"method":"POST"}},
          {"name":"leaf","request":"v","item":null}])~");
    // The lines of a list are joined by newlines, and so are the scripts of several events for the
    // same moment. The event without a script adds nothing, and the 'pm.x' inside quotes is left
    // alone by the rewrite.
    EXPECT_EQ(p.scripts.pre_request,
              "const t = qor.variables.get('t');\nqor.request.headers.add(t);\nconsole.log('pm.x')");
    // The empty script still counts as one, so joining it with the next leaves a newline in front.
    // The event named "Test" is not taken for "test", so pm.never() does not appear.
    EXPECT_EQ(p.scripts.test, "\nqor.test('ok')");
    ASSERT_EQ(p.items.size(), 4u);
    // An item with a list is a folder even if it also has a request, and that request is lost.
    const auto& both = std::get<model::Folder>(p.items[0].variant);
    ASSERT_EQ(both.items.size(), 1u);
    EXPECT_EQ(std::get<model::RequestItem>(both.items[0].variant).url, "u");
    // Without a list and without a request an item becomes an empty folder; an empty list wins
    // over a request in the same way. A null list counts as none, so "leaf" is a request.
    EXPECT_TRUE(std::get<model::Folder>(p.items[1].variant).items.empty());
    EXPECT_TRUE(std::get<model::Folder>(p.items[2].variant).items.empty());
    EXPECT_EQ(std::get<model::RequestItem>(p.items[3].variant).url, "v");

    // A set drops duplicates, so its size shows whether two ids were the same.
    std::set<text::Uuid> ids{p.id};
    for (const model::Item& item : p.items)
        std::visit([&](const auto& node) { ids.insert(node.id); }, item.variant);
    ids.insert(std::get<model::RequestItem>(both.items[0].variant).id);
    // One project, four items at the top and the child inside "both" make six.
    EXPECT_EQ(ids.size(), 6u);
    // The upper four bits of byte 6 hold the version of a UUID, and 7 is the time-ordered kind.
    for (const text::Uuid& id : ids)
        EXPECT_EQ(id.bytes[6] >> 4, 7) << text::to_string(id);
}

// Milliseconds since the epoch of the system clock, the unit in which version 7 ids carry their
// time, so the two can be compared directly.
std::uint64_t unix_ms_now() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The millisecond a version 7 id was made in: its first 48 bits.
std::uint64_t unix_ms_of(const text::Uuid& id) {
    std::uint64_t ms = 0;
    // The first byte is the most significant one. Each round shifts what is there by eight bits
    // and puts the next byte below it: the bytes 01 and 02 would give 0x0102, which is 258.
    for (std::size_t i = 0; i < 6; ++i)
        ms = ms << 8 | id.bytes[i];
    return ms;
}

// Appends to the list instead of returning one, so that a folder's entry stands before those of
// its contents and the order matches the document.
void collect_ids(const std::vector<model::Item>& items,
                 std::vector<std::pair<std::string, text::Uuid>>& out) {
    for (const model::Item& item : items) {
        // The lambda works for both kinds of item because folders and requests alike have a name
        // and an id.
        std::visit([&](const auto& node) { out.emplace_back(node.name, node.id); }, item.variant);
        if (const auto* folder = std::get_if<model::Folder>(&item.variant)) collect_ids(folder->items, out);
    }
}

// Ids are time-ordered. Read in the two steps with the clock moved on in
// between, an id made late in either step shows as made later: the ids of
// the project, then of every folder and request in document order (a
// folder's before its contents'), never go back in time.
TEST(PostmanConversion, IdsAreMadeProjectFirstThenInDocumentOrder) {
    // Requests stand before, inside and after nested folders, so ids made on the way out of a
    // folder, or one level at a time, would show up as out of order.
    const std::string text = "{" + kInfo + R"(,"item":[
        {"name":"f1","item":[
            {"name":"r1","request":"a"},
            {"name":"f2","item":[{"name":"r2","request":"b"},{"name":"f3","item":[{"name":"r3","request":"c"}]}]},
            {"name":"r4","request":"d"}]},
        {"name":"r5","request":"e"},
        {"name":"f4","item":[{"name":"r6","request":"f"}]}]})";
    auto collection = read_postman_collection(text);
    // The value is moved out further down, so the test must stop here if reading failed.
    ASSERT_TRUE(collection.ok());
    const std::uint64_t read_by = unix_ms_now();
    // Waits until the clock shows a later millisecond than the one reading ended in. An id made
    // while reading is then strictly older than one made while converting; without the wait both
    // could fall into the same millisecond and a wrong order would go unnoticed.
    while (unix_ms_now() <= read_by)
        std::this_thread::yield();
    const model::Project project = convert_postman_records(std::move(collection).value());

    // The project goes first because its id must not be younger than that of any item.
    std::vector<std::pair<std::string, text::Uuid>> ids{{"project", project.id}};
    collect_ids(project.items, ids);
    std::vector<std::string> names;
    for (const auto& [name, id] : ids)
        names.push_back(name);
    // Settles the order of the names first; the comparison of neighbours below means nothing if
    // the walk did not follow the document.
    ASSERT_EQ(names, (std::vector<std::string>{"project", "f1", "r1", "f2", "r2", "f3", "r3", "r4", "r5",
                                               "f4", "r6"}));
    // Equal times are allowed, since several ids can be made within one millisecond. Starting at 1
    // gives each id a predecessor.
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_LE(unix_ms_of(ids[i - 1].second), unix_ms_of(ids[i].second))
            << ids[i - 1].first << " before " << ids[i].first;
}

// Two conversions of the same text give different ids, so they are cleared throughout the tree
// before items are compared. The item is taken by value, which leaves the caller's own untouched.
model::Item without_ids(model::Item item) {
    if (auto* folder = std::get_if<model::Folder>(&item.variant)) {
        folder->id = {};
        // Each child is moved into the call and its result is put back in the same place, so order
        // and number of the children do not change.
        for (model::Item& child : folder->items)
            child = without_ids(std::move(child));
    } else {
        // An item that is not a folder must be a request; std::get would throw on anything else.
        std::get<model::RequestItem>(item.variant).id = {};
    }
    return item;
}

// An item inside a folder is converted as it is read: it comes out as the
// same item does at the top, and a fault inside it fails the whole file with
// the reader's text and position.
TEST(PostmanConversion, ItemsInsideFoldersConvertAsAtTheTop) {
    // Covers the forms where a second path through the conversion could easily differ: list and
    // request together, neither of them, an empty or null list, an item written as an array and
    // filled by position, and items that leave import notes.
    const std::vector<std::string> items = {
        R"({"name":"both","item":[{"name":"child","request":"u"}],"request":"lost"})",
        R"({"name":"neither","event":[{"listen":"test","script":{"exec":["pm.a","pm.b"]}}]})",
        R"({"name":"empty list","item":[],"request":{"method":"POST"},"auth":{"type":"digest"}})",
        R"({"name":"leaf","request":"v","item":null})",
        R"(["array form",null,[["inner",null,null,"w"]]])",
        R"({"name":"r","request":{"method":"put","url":{"raw":"x","query":[{"key":"q","disabled":true}]}}})",
    };
    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        const model::Item top = convert_item(item);
        // The folder around the item adds nothing of its own, so a difference can come only from
        // the place where the item stands.
        const model::Item outer = convert_item(R"({"name":"outer","item":[)" + item + "]}");
        const auto* folder = std::get_if<model::Folder>(&outer.variant);
        ASSERT_TRUE(folder);
        ASSERT_EQ(folder->items.size(), 1u);
        // Compares the whole tree below the item, including descriptions with their notes and the
        // rewritten scripts, and not just a few chosen fields.
        EXPECT_EQ(without_ids(folder->items[0]), without_ids(top));
    }

    // This opening is 45 characters long, so the text of each failing case starts at column 46.
    // The cases bring their own closing brackets.
    const std::string info = R"({"info":{"name":"C","schema":"v2.1"},"item":[)";
    struct Failure {
        std::string items, message;
    };
    // The columns can be counted from there. In the first case the 1 is the 29th character, 45 +
    // 29 = 74. A map in place of a list is reported before its brace is taken, at column 64, while
    // the brace stands at 65. The bad request ends at column 94 and is reported at 95, once the
    // whole value has been read. The trailing comma is reported at the bracket after it.
    const std::vector<Failure> failures = {
        {R"({"name":"f","item":[{"name":1}]}]})",
         "invalid type: integer `1`, expected a string at line 1 column 74"},
        {R"({"name":"f","item":[5]}]})",
         "invalid type: integer `5`, expected struct PmItem at line 1 column 66"},
        {R"({"name":"f","item":{}}]})", "invalid type: map, expected a sequence at line 1 column 64"},
        {R"({"name":"f","item":[{"item":[{"request":{"url":7}}]}]}]})",
         "data did not match any variant of untagged enum PmRequest at line 1 column 95"},
        {R"({"name":"f","item":[{"name":"x","item":[]},]}]})", "trailing comma at line 1 column 89"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.items);
        auto r = convert_postman_collection(info + f.items);
        // The position is that within the whole file, however deep the item stands, and the
        // message gets the same opening words as a fault at the top.
        EXPECT_EQ(r.ok() ? "ok" : r.error().message(), "the file is not valid JSON: " + f.message);
    }
}

}  // namespace
}  // namespace quorvane::interchange::postman
