/*
 * Converts exported collections stored beside this source and compares the resulting projects with
 * literal expectations. import_file reads and converts one file, and outline flattens the item
 * tree into text, so that one comparison covers nesting, order, methods, URLs and bodies. What the
 * outline leaves out, such as headers, scripts, descriptions and the auth of a request, is checked
 * on single requests that request_at finds by index path. Both tests rest on the item order in the
 * collection files, so a reordered file changes the outline and the index paths alike.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "core/interchange/postman/conversion.h"
#include "core/json/record.h"
#include "core/model/item.h"

namespace quorvane::interchange::postman {
namespace {

// Collections as users export them, written for these tests.
model::Project import_file(const std::string& name) {
    // The directory comes from the source path the compiler recorded; if that path is relative,
    // the lookup depends on the working directory of the test run.
    const auto path = std::filesystem::path(__FILE__).parent_path() / "collections" / name;
    // Binary mode keeps line endings as stored, so the scripts and bodies compared below do not
    // vary by platform.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened also ends up as empty text, so this is where a wrong name
    // shows, together with its path. EXPECT is used because the ASSERT macros need a function
    // returning void.
    EXPECT_FALSE(text.str().empty()) << path;
    auto project = convert_postman_collection(text.str());
    EXPECT_TRUE(project.ok()) << name << ": " << (project.ok() ? "" : project.error().message());
    // A failed conversion yields an empty project: the test carries on, the comparisons show
    // differences, and request_at throws at the first index it cannot find.
    return project.ok() ? std::move(project).value() : model::Project{};
}

// Starts its result with a space so the caller can append it straight after the URL; a request
// without a body then leaves no trailing blank. Raw content is copied as it is, line feeds
// included, so one request may span several lines of the outline.
std::string body_outline(const model::Body& body) {
    return std::visit(
        [](const auto& b) -> std::string {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, model::Body::None>) {
                return "";
            } else if constexpr (std::is_same_v<B, model::Body::Raw>) {
                return " raw/" + json::to_compact(b.language) + " " + b.content;
            } else {
                // Reached by every alternative other than None and Raw, so one added later must
                // have fields to compile here and would be labelled formdata.
                std::string out = std::is_same_v<B, model::Body::UrlEncoded> ? " urlencoded" : " formdata";
                // A file field shows its source path after "@", other fields their value after
                // "=". A disabled field stays visible: key remember, value true, enabled false
                // gives " remember=true(off)".
                for (const model::KeyValue& f : b.fields)
                    out += " " + f.key +
                           (f.kind == model::FormFieldKind::file ? "@" + f.src : "=" + f.value) +
                           (f.enabled ? "" : "(off)");
                return out;
            }
        },
        body.variant);
}

// One line per folder and request, indented by depth, in document order.
void outline(const std::vector<model::Item>& items, int depth, std::string& out) {
    for (const model::Item& item : items) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
        // A folder prints its auth before its children, which go two spaces deeper. The auth of a
        // request is not printed, so the tests compare it separately.
        if (const auto* f = std::get_if<model::Folder>(&item.variant)) {
            out += "[" + f->name + "] auth " + json::to_compact(f->auth) + "\n";
            outline(f->items, depth + 1, out);
        } else {
            // Throws if the item is neither a folder nor a request, so a new kind of item cannot
            // slip through unnoticed.
            const auto& r = std::get<model::RequestItem>(item.variant);
            out += r.name + ": " + r.method + " " + r.url + body_outline(r.body) + "\n";
        }
    }
}
std::string outline(const model::Project& p) {
    std::string out;
    outline(p.items, 0, out);
    return out;
}

// Follows one index per level, counted from zero: in Bookshop {0, 0, 1} goes through Catalogue and
// Books to "Create book". The path needs at least one index, since the item pointer starts out
// null. The result refers into the project, which must outlive it.
const model::RequestItem& request_at(const model::Project& p, std::initializer_list<std::size_t> path) {
    const std::vector<model::Item>* items = &p.items;
    const model::Item* at = nullptr;
    for (std::size_t i : path) {
        at = &items->at(i);
        // Only a folder moves the search one level down. After a request the next index would be
        // looked up in the same list, so every index but the last has to name a folder.
        if (const auto* f = std::get_if<model::Folder>(&at->variant)) items = &f->items;
    }
    // A path that ends on a folder throws here instead of returning something unrelated.
    return std::get<model::RequestItem>(at->variant);
}

TEST(RealCollections, Bookshop) {
    const model::Project p = import_file("bookshop.json");
    EXPECT_EQ(p.name, "Bookshop API");
    EXPECT_EQ(p.description,
              "Catalogue, orders and accounts of the **Bookshop** service.\n\nUse the `dev` environment.");
    EXPECT_EQ(json::to_compact(p.auth), R"({"type":"bearer","token":"{{token}}"})");
    // Search and "Upload statement" show no body because theirs were dropped; the notes in their
    // descriptions are compared further down.
    EXPECT_EQ(
        outline(p),
        "[Catalogue] auth {\"type\":\"inherit\"}\n"
        "  [Books] auth {\"type\":\"basic\",\"username\":\"admin\",\"password\":\"{{adminPassword}}\"}\n"
        "    List books: GET {{baseUrl}}/books?page=1&limit=20\n"
        "    Create book: POST {{baseUrl}}/books raw/\"json\" {\n  \"title\": \"{{title}}\",\n  \"year\": "
        "1965\n}\n"
        "    Import books (XML): PUT {{baseUrl}}/books/import raw/\"xml\" <books><book "
        "id=\"3\">Ulysses</book></books>\n"
        "    Upload cover: POST {{baseUrl}}/books/{{firstBook}}/cover formdata "
        "cover@/home/reader/covers/dune.png caption=First edition\n"
        "  Search: POST {{baseUrl}}/graphql\n"
        "[Accounts] auth {\"type\":\"inherit\"}\n"
        "  Sign in: POST {{baseUrl}}/session urlencoded user={{user}} password={{password}} "
        "remember=true(off)\n"
        "  Delete account: DELETE {{baseUrl}}/accounts/:id\n"
        "  Upload statement: POST https://legacy.bookshop.test/statements\n");

    // Values are text throughout, "3" for retries included, and a variable with an empty value is
    // kept.
    EXPECT_EQ(json::to_compact(p.variables),
              R"([{"key":"baseUrl","value":"https://api.bookshop.test/v1","enabled":true,"secret":false},)"
              R"({"key":"firstBook","value":"","enabled":true,"secret":false},)"
              R"({"key":"adminPassword","value":"hunter2","enabled":true,"secret":true},)"
              R"({"key":"retries","value":"3","enabled":true,"secret":false}])");
    EXPECT_EQ(
        p.scripts.pre_request,
        "qor.request.headers.add({ key: 'X-Request-Id', value: qor.variables.replaceIn('{{$guid}}') });");
    EXPECT_EQ(p.scripts.test, "");

    const model::RequestItem& list = request_at(p, {0, 0, 0});
    EXPECT_EQ(list.scripts.test,
              "qor.test(\"Status code is 200\", function () {\n    qor.response.to.have.status(200);\n});\n"
              "const books = qor.response.json();\nqor.collectionVariables.set(\"firstBook\", books[0].id);");
    // The dropped parameter is also absent from the URL in the outline above, which has just page
    // and limit. The note is the whole description here.
    EXPECT_EQ(list.description,
              "> Quorvane import: disabled query parameter `sort` was dropped (disabled "
              "parameters are not supported yet)");
    EXPECT_TRUE(list.examples.empty());
    EXPECT_EQ(json::to_compact(list.headers),
              R"([{"key":"Accept","value":"application/json","enabled":true,"description":""}])");
    EXPECT_EQ(request_at(p, {0, 0, 1}).description, "Adds one book to the catalogue.");
    EXPECT_EQ(request_at(p, {0, 1}).description,
              "> Quorvane import: body mode `graphql` is not supported yet and was dropped");
    EXPECT_EQ(std::get<model::Folder>(p.items[0].variant).description, "Everything about books.");

    const model::RequestItem& sign_in = request_at(p, {1, 0});
    EXPECT_EQ(json::to_compact(sign_in.auth), R"({"type":"noAuth"})");
    EXPECT_EQ(sign_in.scripts.pre_request, "qor.environment.unset(\"token\");");
    // The prefix inside the substitution of the template literal is rewritten as well, while the
    // text around it stays.
    EXPECT_EQ(sign_in.scripts.test,
              "const body = qor.response.json();\nqor.environment.set(\"token\", body.token);\n"
              "console.log(`signed in as ${qor.environment.get(\"user\")}`);");
    EXPECT_EQ(json::to_compact(request_at(p, {1, 1}).auth),
              R"({"type":"apiKey","key":"api_key","value":"{{apiKey}}","location":"query"})");
    const model::RequestItem& statement = request_at(p, {1, 2});
    // Checked on this request because its setting turns certificate verification off.
    EXPECT_EQ(statement.tls_verification, model::TlsVerification::off);
    EXPECT_EQ(statement.description,
              "> Quorvane import: body mode `file` is not supported yet and was dropped");
}

TEST(RealCollections, WeatherPaymentsAndAMinimalOne) {
    const model::Project weather = import_file("weather.json");
    EXPECT_EQ(outline(weather),
              "Current conditions: GET https://weather.test/current?city=Oslo\n"
              "Forecast: GET https://weather.test/forecast?city=Oslo&days=5\n"
              "[Stations] auth {\"type\":\"inherit\"}\n"
              "  Nearby: GET https://weather.test/stations?lat={{lat}}&lon={{lon}}\n"
              "  Report reading: POST https://weather.test/readings raw/\"text\" temp=4.5;wind=12\n");
    const model::RequestItem& forecast = request_at(weather, {1});
    // A disabled header stays in the list with its flag cleared, unlike the disabled query
    // parameter in Bookshop, which is dropped with a note.
    EXPECT_EQ(json::to_compact(forecast.headers),
              R"([{"key":"Accept-Language","value":"nb","enabled":false,"description":""},)"
              R"({"key":"X-Units","value":"metric","enabled":true,"description":"metric or imperial"}])");
    // The prefix in the trailing comment must survive, since the rewrite touches code alone.
    EXPECT_EQ(request_at(weather, {2, 0}).scripts.test,
              "qor.expect(qor.response.code).to.eql(200); // pm.sendRequest later");

    const model::Project payments = import_file("payments.json");
    // The collection has its own description, so the note follows it after a blank line.
    EXPECT_EQ(
        payments.description,
        "Sandbox of the payments gateway.\n\n> Quorvane import: auth type `oauth2` is not supported yet "
        "and was set to No Auth");
    // The amount in the raw body keeps its trailing zero, 150.00, which would be lost if the body
    // were parsed and written again.
    EXPECT_EQ(
        outline(payments),
        "[Merchants] auth {\"type\":\"inherit\"}\n"
        "  [Shops] auth {\"type\":\"inherit\"}\n"
        "    [Tills] auth {\"type\":\"noAuth\"}\n"
        "      Open till: PATCH https://api.payments.test/tills/{{till}} raw/\"json\" "
        "{\"state\":\"open\",\"float\":150.00}\n"
        "  List merchants: GET https://api.payments.test/merchants\n"
        "Refund: POST https://api.payments.test/refunds urlencoded payment={{paymentId}} amount=12.5\n");
    // Three folders deep. The request carries its own bearer auth although the folder Tills around
    // it is set to noAuth.
    const model::RequestItem& till = request_at(payments, {0, 0, 0, 0});
    EXPECT_EQ(json::to_compact(till.auth), R"({"type":"bearer","token":"{{tillToken}}"})");
    EXPECT_EQ(till.scripts.pre_request,
              "const stamp = new Date().toISOString();\nqor.variables.set('stamp', stamp);\n"
              "const note = `till ${qor.variables.get('till')} opened at ${stamp}`;");
    // Covers both flags: a secret variable with an empty value, and a disabled one that is kept
    // and not dropped.
    EXPECT_EQ(json::to_compact(payments.variables),
              R"([{"key":"till","value":"T-7","enabled":true,"secret":false},)"
              R"({"key":"tillToken","value":"","enabled":true,"secret":true},)"
              R"({"key":"legacy","value":"on","enabled":false,"secret":false}])");

    const model::Project minimal = import_file("minimal.json");
    EXPECT_EQ(minimal.name, "Ping");
    EXPECT_EQ(outline(minimal), "ping: GET http://localhost:8080/ping\n");
    // Even the project itself can end up with the inherit type, here in the smallest collection.
    EXPECT_EQ(json::to_compact(minimal.auth), R"({"type":"inherit"})");
}

}  // namespace
}  // namespace quorvane::interchange::postman
