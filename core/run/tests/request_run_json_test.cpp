// The record of one sent request and what it carries: compact text, and
// reading back from JSON text and from command arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/large_buffer.h"
#include "core/json/record.h"
#include "core/json/text_reader.h"
#include "core/run/request_run.h"
#include "core/run/request_run_json.h"
#include "core/run/tests/run_json_harness.h"
#include "core/text/base64.h"
#include "core/text/uuid.h"

namespace quorvane::run {
namespace {

using testing::at;
using testing::read_arg;
using testing::read_text;
using testing::write;

constexpr std::string_view kId = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// kId must stay a valid UUID, because the parse result is used without a check.
text::Uuid sample_id() {
    return *text::parse_uuid(kId);
}

// Takes the expected wording from the parser itself, so the tests follow it when it changes.
// Should the text parse after all, the marker returned instead makes the comparison fail.
std::string uuid_fault(std::string_view text) {
    auto parsed = text::parse_uuid(text);
    return parsed.ok() ? std::string("(parses)") : parsed.error();
}

using testing::base64_fault;

// test_script_error is set while error and pre_script_error stay empty, so both states of an
// optional member are written. Set-Cookie appears twice to show that repeated headers survive. The
// last two numbers of the response are its time, 12, and its size, 2, the length of the body {}.
RequestRun sample_run() {
    RequestRun run;
    run.request_id = sample_id();
    run.request_name = "Get user";
    run.prepared = {"GET", "https://api.example.test/u?id=1", {{"Accept", "*/*"}}, NoneBody{}};
    run.response = HttpResponse{200, "OK", {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}, "{}", 12, 2};
    run.tests = {{"status is 200", true, std::nullopt}, {"has id", false, "expected 1 to equal 2"}};
    run.console = {{"log", "hi"}, {"debug", "x"}};
    run.test_script_error = "ReferenceError: y is not defined";
    return run;
}

// The two body bytes {} become e30=, while sizeBytes counts them before encoding. Members without
// a value are written as null instead of being left out.
constexpr std::string_view kSampleRunText =
    R"({"requestId":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","requestName":"Get user",)"
    R"("prepared":{"method":"GET","url":"https://api.example.test/u?id=1","headers":[["Accept","*/*"]],)"
    R"("body":{"mode":"none"}},)"
    R"("response":{"status":200,"statusText":"OK","headers":[["Set-Cookie","a=1"],["Set-Cookie","b=2"]],)"
    R"("body":"e30=","timeMs":12,"sizeBytes":2},"error":null,)"
    R"("tests":[{"name":"status is 200","passed":true,"error":null},)"
    R"({"name":"has id","passed":false,"error":"expected 1 to equal 2"}],)"
    R"("console":[{"level":"log","message":"hi"},{"level":"debug","message":"x"}],)"
    R"("preScriptError":null,"testScriptError":"ReferenceError: y is not defined"})";

// The record as send_request answers it, passed back unchanged as save_example's argument.
TEST(RequestRunJson, GoldenTextReadsBackOnBothPaths) {
    EXPECT_EQ(write(sample_run()), kSampleRunText);
    auto from_text = read_text<RequestRun>(kSampleRunText);
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    EXPECT_EQ(*from_text, sample_run());
    auto from_arg = read_arg<RequestRun>(kSampleRunText);
    ASSERT_TRUE(from_arg.ok()) << from_arg.error();
    EXPECT_EQ(*from_arg, sample_run());
    auto from_held = testing::read_held<RequestRun>(kSampleRunText);
    ASSERT_TRUE(from_held.ok()) << from_held.error();
    EXPECT_EQ(*from_held, sample_run());
}

// A run given up to be written: a large body becomes its Base64 text inside
// its own storage when that has room for the whole answer, and is written
// out as usual when it has not, or when what follows it does not fit. The
// text is the same every way.
TEST(RequestRunJson, MovedRunIsWrittenInItsBodysStorageWhereThatHasRoom) {
    // size is the body's length in bytes, and in_place tells whether the answer is expected to
    // start at the address of the body's own storage.
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t room;  // capacity asked for; 0: the answer's size less one
        bool in_place;
    };
    // The smallest size past kLargeBufferBytes. With the two sizes after it, each remainder of a
    // division by three occurs, and so each Base64 padding, whatever the constant is.
    const std::size_t large = kLargeBufferBytes + 1;
    const Case cases[] = {
        {"small body", 2, 2, false},
        {"room for the answer", large, large_body_room(large), true},
        {"room for the answer, two bytes more", large + 1, large_body_room(large + 1), true},
        {"room for the answer, a whole group", large + 2, large_body_room(large + 2), true},
        {"only room for the body", large, large, false},
        {"room for the text, not for what follows", large, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestRun run = sample_run();
        // Puts more than 4096 characters behind the body in the answer, which separates room for
        // the body's Base64 text alone from room for the whole answer.
        run.console.push_back({"log", std::string(4096, 'c')});
        // Neighbouring bytes differ and the pattern drifts every seven bytes, so a stretch shifted
        // or overwritten while the text is built in place would show in the comparison.
        std::string bytes(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
        run.response->body = bytes;
        // Written from the intact run, before the move below gives up its contents. Its size also
        // sets the room for the last case.
        const std::string expected = write(run);
        // Exactly the capacity asked for: a fresh string grows to the first
        // reservation as it is.
        std::string body;
        body.reserve(c.room > 0 ? c.room : expected.size() - 1);
        body.append(bytes);
        const char* storage = body.data();
        // Moving a long string hands over its heap block rather than copying it, so storage still
        // points at the body's bytes once they are inside the run.
        run.response->body = std::move(body);
        const std::string text = request_run_to_json(std::move(run));
        EXPECT_EQ(text.size(), expected.size());
        // On a mismatch this reports only that the texts differ, where EXPECT_EQ would print the
        // long texts themselves.
        EXPECT_TRUE(text == expected);
        EXPECT_EQ(text.data() == storage, c.in_place);
    }
}

TEST(RequestRunJson, FailedSendWritesNullResponseAndTheError) {
    // prepared is left at its defaults: empty strings, no headers and a body of mode none. The
    // missing response must still be written as null, and the empty lists as [].
    RequestRun run;
    run.request_id = sample_id();
    run.request_name = "";
    run.error = "error sending request: connection refused";
    run.pre_script_error = "boom";
    EXPECT_EQ(write(run),
              R"({"requestId":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","requestName":"",)"
              R"("prepared":{"method":"","url":"","headers":[],"body":{"mode":"none"}},"response":null,)"
              R"("error":"error sending request: connection refused","tests":[],"console":[],)"
              R"("preScriptError":"boom","testScriptError":null})");
}

TEST(RequestRunJson, KeysInAnyOrderAndUnknownKeysSkipped) {
    std::string text =
        std::string(R"({"testScriptError":null,"preScriptError":null,"console":[],"tests":[],)") +
        R"("extra":[{"a":[1,{"b":null}]},[],"s",-1.5e3],"error":null,"response":null,)" +
        R"("prepared":{"method":"GET","url":"u","headers":[],"body":{"mode":"none"}},)" +
        R"("requestName":"n","request\u0049d":")" + std::string(kId) + R"("})";
    RequestRun expected;
    expected.request_id = sample_id();
    expected.request_name = "n";
    expected.prepared = {"GET", "u", {}, NoneBody{}};
    for (auto read : {read_text<RequestRun>(text), read_arg<RequestRun>(text)}) {
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, expected);
    }
}

TEST(RequestRunJson, RequestIdTextForms) {
    // Upper case, braces, the urn:uuid: prefix and the form without hyphens all name the id that
    // kId gives in its plain form.
    const std::string forms[] = {
        "0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B",
        "{0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b}",
        "urn:uuid:0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b",
        "0190a1b2c3d47e5f8a9b0c1d2e3f4a5b",
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form);
        // prepared and its body are given in array form, and the four optional members are left
        // out, which both readers accept.
        std::string text =
            R"({"requestId":")" + form +
            R"(","requestName":"n","prepared":["GET","u",[],["none",null]],"tests":[],"console":[]})";
        for (auto read : {read_text<RequestRun>(text), read_arg<RequestRun>(text)}) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(read->request_id, sample_id());
        }
    }
}

constexpr std::string_view kPrepared = R"({"method":"GET","url":"u","headers":[],"body":{"mode":"none"}})";

// An array-form run with its nine elements in field order. extra goes in before the closing
// bracket and must bring its own comma, so ",1" makes ten elements.
std::string nine_elements(std::string_view extra = "") {
    return std::string(R"([")") + std::string(kId) + R"(","n",)" + std::string(kPrepared) +
           R"(,null,null,[],[],null,null)" + std::string(extra) + "]";
}

// The same without the last null. Even an element that may be null has to be present in array
// form, so this is refused.
std::string eight_elements() {
    return std::string(R"([")") + std::string(kId) + R"(","n",)" + std::string(kPrepared) +
           R"(,null,null,[],[],null])";
}

TEST(RequestRunJson, ArrayForm) {
    RequestRun expected;
    expected.request_id = sample_id();
    expected.request_name = "n";
    expected.prepared = {"GET", "u", {}, NoneBody{}};
    for (auto read : {read_text<RequestRun>(nine_elements()), read_arg<RequestRun>(nine_elements())}) {
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, expected);
    }

    const std::string eight = eight_elements();
    auto short_text = read_text<RequestRun>(eight);
    ASSERT_FALSE(short_text.ok());
    // Too few elements are noticed at the closing bracket, the last character, so the position is
    // the whole length.
    EXPECT_EQ(short_text.error(), at("invalid length 8, expected struct RequestRun with 9 elements",
                                     static_cast<int>(eight.size())));
    auto short_arg = read_arg<RequestRun>(eight);
    ASSERT_FALSE(short_arg.ok());
    EXPECT_EQ(short_arg.error(), "invalid length 8, expected struct RequestRun with 9 elements");

    const std::string ten = nine_elements(",1");
    auto long_text = read_text<RequestRun>(ten);
    ASSERT_FALSE(long_text.ok());
    // The tenth element is the single digit before the closing bracket, hence one less than the
    // length.
    EXPECT_EQ(long_text.error(), at("trailing characters", static_cast<int>(ten.size()) - 1));
    auto long_arg = read_arg<RequestRun>(ten);
    ASSERT_FALSE(long_arg.ok());
    EXPECT_EQ(long_arg.error(), "invalid length 10, expected fewer elements in array");

    // Elements are read before the length is judged.
    std::string bad_prepared_ten =
        std::string(R"([")") + std::string(kId) + R"(","n",null,null,null,[],[],null,null,1])";
    // The third element is null where a request is needed, and that fault is reported although the
    // array also has ten elements.
    auto bad = read_arg<RequestRun>(bad_prepared_ten);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "invalid type: null, expected struct PreparedRequest");
}

// The server client calls the readers where a record stands inside its own
// answer and goes on scanning after them.
TEST(RequestRunJson, ReadersContinueTheCallersScan) {
    const std::string answer =
        R"({"run": )" + std::string(kSampleRunText) + R"( ,"after":[null,[1,2,3,4,5]]})";
    json::TextReader reader(answer, json::ReadOptions{.limit_skipped_depth = false});
    json::TextSrc src(reader);
    // read_struct takes one function for the object form and one for the array form, in that
    // order. json::reject stands in for the form that is not accepted: here the array, and for the
    // inner list the object.
    auto read = src.read_struct<std::vector<std::optional<RunSummary>>>(
        "an answer",
        [](json::TextSrc::Object& obj) -> Result<std::vector<std::optional<RunSummary>>, json::Error> {
            EXPECT_EQ(QV_TRY(obj.next_key()), std::optional<std::string_view>("run"));
            auto at_run = QV_TRY(obj.value());
            // The record is read through the caller's own reader, which must be left just behind
            // the record's closing brace, because the next key of the outer object is read from
            // there.
            auto run = QV_TRY(deserialize_request_run(at_run.reader()));
            EXPECT_EQ(run, sample_run());
            EXPECT_EQ(QV_TRY(obj.next_key()), std::optional<std::string_view>("after"));
            auto at_list = QV_TRY(obj.value());
            return at_list.read_struct<std::vector<std::optional<RunSummary>>>(
                "a list", json::reject,
                [](json::TextSrc::Array& arr) -> Result<std::vector<std::optional<RunSummary>>, json::Error> {
                    std::vector<std::optional<RunSummary>> summaries;
                    // The result has two layers: an empty outer optional ends the loop, while a
                    // null element is a filled outer one around an empty summary. For
                    // [null,[1,2,3,4,5]] the loop body runs twice, adding an empty entry and then
                    // the five counters.
                    while (auto next = QV_TRY(json_next_run_summary(arr)))
                        summaries.push_back(*next);
                    return summaries;
                });
        },
        json::reject);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(*read, (std::vector<std::optional<RunSummary>>{std::nullopt, RunSummary{1, 2, 3, 4, 5}}));
    EXPECT_TRUE(reader.end().ok());

    // A fault inside carries its position in the whole answer.
    const std::string broken = R"({"run": )" + eight_elements() + "}";
    // The next steps move the reader past the opening brace, the key and the colon by hand, so
    // that deserialize_request_run starts at the value.
    json::TextReader at_broken(broken);
    ASSERT_TRUE(at_broken.enter().ok());
    bool first = true;
    ASSERT_TRUE(at_broken.object_next_key(first).ok());
    ASSERT_TRUE(at_broken.colon().ok());
    auto failed = deserialize_request_run(at_broken);
    ASSERT_FALSE(failed.ok());
    // The fault lies at the record's closing bracket, one character before the end of the text. It
    // counts the 8 characters in front of the record too, so it is not a position within the
    // record.
    EXPECT_EQ(failed.error().text(), at("invalid length 8, expected struct RequestRun with 9 elements",
                                        static_cast<int>(broken.size()) - 1));
}

struct ArgRefusal {
    std::string input;
    std::string error;
};

// Argument objects are walked in byte order of their keys, so the first key
// in that order decides which of several faults is reported, and a wrong
// value is reported before a missing field.
TEST(RequestRunJson, ArgumentRefusals) {
    // Holds the required members except tests. The response, the error and the two script errors
    // are missing as well, but tests is the one reported, since those may be left out.
    const std::string minimal_without_tests = std::string(R"({"requestId":")") + std::string(kId) +
                                              R"(","requestName":"n","prepared":)" + std::string(kPrepared) +
                                              R"(,"console":[]})";
    // With {"requestId":"zz","error":5} the key error sorts before requestId, so the integer is
    // reported and the bad id is not. In the same way preScriptError sorts before testScriptError,
    // which is why the last case names 2 and not 1. {"requestName":"n","prepared":5} also lacks
    // requestId, yet the wrong value comes first. Faults inside nested records come out without
    // the name of the member that held them.
    const ArgRefusal cases[] = {
        {R"({})", "missing field `requestId`"},
        {minimal_without_tests, "missing field `tests`"},
        {R"({"tests":5,"console":5})", "invalid type: integer `5`, expected a sequence"},
        {R"({"requestId":"zz","error":5})", "invalid type: integer `5`, expected a string"},
        {R"({"requestName":"n","prepared":5})", "invalid type: integer `5`, expected struct PreparedRequest"},
        {R"({"prepared":null})", "invalid type: null, expected struct PreparedRequest"},
        {R"("x")", "invalid type: string \"x\", expected struct RequestRun"},
        {R"(true)", "invalid type: boolean `true`, expected struct RequestRun"},
        {R"({"response":5})", "invalid type: integer `5`, expected struct HttpResponse"},
        {R"({"response":{}})", "missing field `status`"},
        {R"({"tests":[5]})", "invalid type: integer `5`, expected struct TestResult"},
        {R"({"tests":[{}]})", "missing field `name`"},
        {R"({"tests":[{"name":"t"}]})", "missing field `passed`"},
        {R"({"tests":[{"name":"t","passed":1}]})", "invalid type: integer `1`, expected a boolean"},
        {R"({"tests":[["t",true]]})", "invalid length 2, expected struct TestResult with 3 elements"},
        {R"({"tests":[["t",true,null,1]]})", "invalid length 4, expected fewer elements in array"},
        {R"({"console":["x"]})", "invalid type: string \"x\", expected struct ConsoleLine"},
        {R"({"console":[["log"]]})", "invalid length 1, expected struct ConsoleLine with 2 elements"},
        {R"({"console":[{"message":"m"}]})", "missing field `level`"},
        {R"({"requestId":5})", "invalid type: integer `5`, expected a formatted UUID string"},
        {R"({"requestId":"zz"})", uuid_fault("zz")},
        {R"({"testScriptError":1,"preScriptError":2})", "invalid type: integer `2`, expected a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = read_arg<RequestRun>(c.input);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(RequestRunJson, OptionalMembersAbsentOrNull) {
    // Left without its closing brace so that each case can add its own ending. The one test result
    // in it leaves out its error as well.
    const std::string base = std::string(R"({"requestId":")") + std::string(kId) +
                             R"(","requestName":"n","prepared":)" + std::string(kPrepared) +
                             R"(,"tests":[{"name":"t","passed":true}],"console":[])";
    for (const std::string& text : {base + "}", base + R"(,"response":null,"error":null})"}) {
        SCOPED_TRACE(text);
        for (auto read : {read_text<RequestRun>(text), read_arg<RequestRun>(text)}) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_FALSE(read->response.has_value());
            EXPECT_FALSE(read->error.has_value());
            EXPECT_FALSE(read->pre_script_error.has_value());
            EXPECT_FALSE(read->test_script_error.has_value());
            EXPECT_EQ(read->tests, (std::vector<TestResult>{{"t", true, std::nullopt}}));
        }
    }
    // The six-element array form of a response inside an object-form run.
    auto with_array_response =
        read_arg<RequestRun>(base + R"(,"response":[204,"No Content",[["a","b"]],"",3,0]})");
    ASSERT_TRUE(with_array_response.ok()) << with_array_response.error();
    // The empty body text decodes to an empty body, and 3 and 0 fill the time and the size in that
    // order.
    EXPECT_EQ(with_array_response->response, (HttpResponse{204, "No Content", {{"a", "b"}}, "", 3, 0}));
}

// save_example reads its "run" through the command channel's wrapper.
TEST(RequestRunJson, SaveExampleArgumentErrors) {
    // The wrapper puts the argument's and the command's name in front and leaves the reader's own
    // message unchanged behind them.
    const ArgRefusal cases[] = {
        {R"({"run":{"console":5,"tests":5}})",
         "invalid args `run` for command `save_example`: invalid type: integer `5`, expected a sequence"},
        {R"({"run":"x"})",
         "invalid args `run` for command `save_example`: invalid type: string \"x\", expected struct "
         "RequestRun"},
        {R"({"run":)" + nine_elements(",1") + "}",
         "invalid args `run` for command `save_example`: invalid length 10, expected fewer elements in "
         "array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto args = json::parse_value(c.input);
        ASSERT_TRUE(args.ok()) << args.error().text();
        auto read = json::argument<RequestRun>(*args, "save_example", "run");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().text(), c.error);
    }
}

struct TextRefusal {
    std::string input;
    std::string error;  // with its position
};

TEST(RequestRunJson, TextRefusals) {
    // Text is read in written order and stops at the first fault. In {"prepared":null} the null
    // ends at character 16 and is reported before the missing requestId. A repeated key is refused
    // at its closing quote, 21 for the second error. A comma before the closing brace is reported
    // at the brace, 13. A leading blank counts, so the "x" behind one gives 4, and an empty text
    // gives 0.
    const TextRefusal cases[] = {
        {R"({})", at("missing field `requestId`", 2)},
        {R"({"prepared":null})", at("invalid type: null, expected struct PreparedRequest", 16)},
        {R"({"error":null,"error":null})", at("duplicate field `error`", 21)},
        {R"({"requestId":5})", at("invalid type: integer `5`, expected a formatted UUID string", 14)},
        {R"({"requestId":"zz"})", at(uuid_fault("zz"), 17)},
        {R"({"console":5})", at("invalid type: integer `5`, expected a sequence", 12)},
        {R"({"tests":[5]})", at("invalid type: integer `5`, expected struct TestResult", 11)},
        {R"({"tests":[{"name":"t","passed":1}]})", at("invalid type: integer `1`, expected a boolean", 32)},
        {R"({"tests":[],})", at("trailing comma", 13)},
        {R"(null)", at("invalid type: null, expected struct RequestRun", 4)},
        {R"( "x")", at("invalid type: string \"x\", expected struct RequestRun", 4)},
        {R"()", at("EOF while parsing a value", 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = read_text<RequestRun>(c.input);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

struct StatusCase {
    std::string status;
    std::string error;  // empty: reads
};

TEST(HttpResponseJson, IntegerFields) {
    // An integer outside 0 to 65535 is an invalid value, while a value of another kind is an
    // invalid type. A number with a point or an exponent counts as floating point even when it is
    // whole, and 2e2 is quoted in the error as 200.0, not as it was written.
    const StatusCase cases[] = {
        {"65535", ""},
        {"0", ""},
        {"65536", "invalid value: integer `65536`, expected u16"},
        {"-1", "invalid value: integer `-1`, expected u16"},
        {"200.0", "invalid type: floating point `200.0`, expected u16"},
        {"200.5", "invalid type: floating point `200.5`, expected u16"},
        {"2e2", "invalid type: floating point `200.0`, expected u16"},
        {R"("200")", "invalid type: string \"200\", expected u16"},
        {"null", "invalid type: null, expected u16"},
    };
    const std::string rest = R"(,"statusText":"","headers":[],"body":"","timeMs":0,"sizeBytes":0})";
    for (const auto& c : cases) {
        std::string text = R"({"status":)" + c.status + rest;
        SCOPED_TRACE(text);
        auto from_text = read_text<HttpResponse>(text);
        auto from_arg = read_arg<HttpResponse>(text);
        if (c.error.empty()) {
            ASSERT_TRUE(from_text.ok()) << from_text.error();
            ASSERT_TRUE(from_arg.ok()) << from_arg.error();
            EXPECT_EQ(std::to_string(from_text->status), c.status);
            EXPECT_EQ(*from_arg, *from_text);
            continue;
        }
        ASSERT_FALSE(from_text.ok());
        // {"status": is 10 characters long and the fault is reported after the value, so 65536
        // gives 15, and "200", counted with its quotes, gives 15 as well.
        EXPECT_EQ(from_text.error(), at(c.error, 10 + static_cast<int>(c.status.size())));
        ASSERT_FALSE(from_arg.ok());
        EXPECT_EQ(from_arg.error(), c.error);
    }

    // 18446744073709551615 is the largest unsigned 64-bit value. It has to pass as an integer,
    // since a double could not hold it exactly.
    HttpResponse widest{599, "", {}, "", 18446744073709551615u, 18446744073709551615u};
    std::string widest_text = R"({"status":599,"statusText":"","headers":[],"body":"",)"
                              R"("timeMs":18446744073709551615,"sizeBytes":18446744073709551615})";
    EXPECT_EQ(write(widest), widest_text);
    auto back = read_text<HttpResponse>(widest_text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, widest);
    // -5 is an integer, so it is refused for its value and not for its type.
    auto negative = read_arg<HttpResponse>(
        R"({"status":200,"statusText":"","headers":[],"body":"","timeMs":-5,"sizeBytes":0})");
    ASSERT_FALSE(negative.ok());
    EXPECT_EQ(negative.error(), "invalid value: integer `-5`, expected u64");
}

TEST(HttpResponseJson, BodyAndKeys) {
    // In the second case the text holds \n as two characters, both counted in the position 16,
    // while the Base64 check sees the single newline they stand for and refuses it after complete
    // padding. The array form needs all six elements, and five are refused at the closing bracket.
    const TextRefusal cases[] = {
        {R"({"body":"YQ"})", at(base64_fault("YQ"), 12)},
        {R"({"body":"YQ==\n"})", at(base64_fault("YQ==\n"), 16)},
        {R"({"body":[1,2]})", at("invalid type: sequence, expected a string", 8)},
        {R"({"status":1,"status":2})", at("duplicate field `status`", 20)},
        {R"({"status":200,"statusText":"","headers":[],"body":"","timeMs":0})",
         at("missing field `sizeBytes`", 64)},
        {R"([200,"",[],"",0])", at("invalid length 5, expected struct HttpResponse with 6 elements", 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = read_text<HttpResponse>(c.input);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
    auto arg_bad_body = read_arg<HttpResponse>(R"({"body":[1,2]})");
    ASSERT_FALSE(arg_bad_body.ok());
    EXPECT_EQ(arg_bad_body.error(), "invalid type: sequence, expected a string");

    // url is no field of a response and is skipped with all it holds. status stands twice, which
    // text refuses in the case above but an argument accepts, keeping the later 201.
    const std::string with_extras =
        R"({"url":{"x":[1,"y"]},"status":1,"status":201,"statusText":"Created","headers":[],"body":"",)"
        R"("timeMs":1,"sizeBytes":0})";
    auto arg = read_arg<HttpResponse>(with_extras);
    ASSERT_TRUE(arg.ok()) << arg.error();
    EXPECT_EQ(arg->status, 201);
}

TEST(ConsoleAndTests, WriteAndReadAnyLevel) {
    RequestRun run;
    run.request_id = sample_id();
    run.console = {{"debug", "tab\there"}};
    run.tests = {{"n", false, std::nullopt}};
    std::string text = write(run);
    EXPECT_NE(text.find(R"("tests":[{"name":"n","passed":false,"error":null}])"), std::string::npos);
    EXPECT_NE(text.find(R"("console":[{"level":"debug","message":"tab\there"}])"), std::string::npos);
    // prepared and response were not set, so this also shows that a run of mostly default members
    // survives the round trip.
    auto back = read_text<RequestRun>(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, run);
}

}  // namespace
}  // namespace quorvane::run
