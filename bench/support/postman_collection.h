/*
 * Builds the collection as text by joining string pieces, with no JSON library involved, so the
 * escaping and the brackets must balance by hand. One function writes a single request from its
 * number, and the other wraps the requests in folders and keeps the finished text for later
 * callers. The same number always gives the same request, so the input does not change between
 * runs.
 */
#pragma once
// A Postman collection of about 20 MB: 10,000 requests in folders of 100,
// each with headers, a URL object with query entries, a JSON body, auth,
// scripts written against `pm` and a saved response, the shape of
// collections that teams keep for years.

#include <string>

namespace quorvane::bench {

inline std::string request_json(int n) {
    const std::string i = std::to_string(n);
    // The body is JSON held inside a JSON string. In these raw literals \n and \" stay as two
    // characters each, so they are escapes for the outer document and become a line break and a
    // quote only once it is parsed.
    std::string body = R"({\n  \"id\": )" + i + R"(,\n  \"name\": \"item )" + i + R"(\",\n  \"tags\": [)";
    for (int t = 0; t < 40; ++t)
        body += std::string(t ? "," : "") + R"(\"tag-)" + std::to_string(t) + R"(\")";
    body += R"(],\n  \"note\": \")" + std::string(500, 'n') + R"(\"\n})";
    return R"({"name":"Request )" + i +
           R"( — ünïcode","event":[{"listen":"prerequest","script":{"exec":[)"
           R"("const stamp = Date.now();","pm.variables.set('stamp', `${stamp}-${pm.info.iteration}`);"],)"
           R"("type":"text/javascript"}},{"listen":"test","script":{"exec":[)"
           R"("pm.test('status', function () {","  pm.response.to.have.status(200); // pm.expect","});",)"
           R"("const json = pm.response.json();","pm.expect(json.id).to.eql()" +
           i +
           R"();"],"type":"text/javascript"}}],)"
           R"("request":{"method":"POST","header":[{"key":"Content-Type","value":"application/json"},)"
           R"({"key":"X-Trace","value":"{{trace}}","disabled":true},{"key":"Accept","value":"*/*"}],)"
           R"("body":{"mode":"raw","raw":")" +
           body +
           R"(","options":{"raw":{"language":"json"}}},)"
           R"("url":{"raw":"{{baseUrl}}/items/)" +
           i + R"(?page=1&limit=50","host":["{{baseUrl}}"],"path":["items",")" + i +
           R"("],"query":[{"key":"page","value":"1"},{"key":"limit","value":"50"}]},)"
           R"("auth":{"type":"bearer","bearer":[{"key":"token","value":"{{token}}","type":"string"}]},)"
           R"("description":"Creates item )" +
           i +
           R"( in the catalogue."},"response":[{"name":"Created","status":"Created","code":201,)"
           R"("header":[{"key":"Content-Type","value":"application/json"}],"body":"{\"id\":)" +
           i + R"(}"}]})";
}

// The collection text, made once.
inline const std::string& postman_collection() {
    // A function's static is initialised on the first call, even with several threads calling, and
    // lives until the program exits, so the returned reference stays valid.
    static const std::string text = [] {
        std::string out =
            R"({"info":{"name":"Benchmark","schema":"https://schema.example/json/collection/v2.1.0/collection.json"},)"
            R"("variable":[{"key":"baseUrl","value":"https://api.example.test"}],"item":[)";
        for (int f = 0; f < 100; ++f) {
            out += std::string(f ? "," : "") + R"({"name":"Folder )" + std::to_string(f) + R"(","item":[)";
            // Numbers run on across folders: folder 3, request 7 is 307, and the last is 9999, so
            // no two requests share one.
            for (int r = 0; r < 100; ++r)
                out += std::string(r ? "," : "") + request_json(f * 100 + r);
            out += "]}";
        }
        return out + "]}";
    }();
    return text;
}

}  // namespace quorvane::bench
