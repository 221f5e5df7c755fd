/*
 * Tests how answers and events travel to the page. Reply turns a result into a Delivery and posts
 * it to a Mailbox, from which the tests take it back; the Outbox tests push deliveries in directly
 * and read their order from the scripts and arguments that come out. Helpers shorten a delivery to
 * a name such as r:a:1, so a wrong order is readable in a failure. String literals are checked by
 * parsing them back as JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <thread>

#include "apps/desktop/native/shell/channel.h"
#include "apps/desktop/native/shell/delivery.h"
#include "apps/desktop/native/shell/mailbox.h"
#include "apps/desktop/native/shell/outbox.h"

namespace quorvane::shell {
namespace {

// The text is a short JSON value, so these deliveries travel in a script unless a test replaces
// it.
Delivery reply(const std::string& token, std::uint64_t id) {
    Delivery d;
    d.kind = Delivery::Kind::Reply;
    d.token = token;
    d.id = id;
    d.text = "null";
    return d;
}

Delivery event(const std::string& name) {
    Delivery d;
    d.kind = Delivery::Kind::Event;
    d.event = name;
    d.text = "null";
    return d;
}

// How a test names a delivery: "r:<token>:<id>" or "e:<name>", from the
// header the page reads it by.
std::string named(const std::string& header_json) {
    const auto header = nlohmann::json::parse(header_json);
    return header["t"] == "event" ? "e:" + header["event"].get<std::string>()
                                  : "r:" + header["token"].get<std::string>() + ":" +
                                        std::to_string(header["id"].get<std::uint64_t>());
}

// Which deliveries a script hands over, in order.
std::vector<std::string> handed_over(const std::string& script) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    const std::string call = "window.__QUORVANE_RECEIVE__(";
    while ((pos = script.find(call, pos)) != std::string::npos) {
        pos += call.size();
        // Takes the header up to the first closing brace, which works while the header is a flat
        // object with no brace inside its strings. The search then goes on from its start, so
        // several calls in one script are all found.
        out.push_back(named(script.substr(pos, script.find('}', pos) + 1 - pos)));
    }
    return out;
}

TEST(Outbox, HoldsEverythingUntilThePageIsReadyThenKeepsOrder) {
    Outbox outbox;
    outbox.push(event("sync://status"));
    outbox.push(reply("a", 1));
    // An empty script here must not cost the two queued deliveries: they come out first once the
    // page is ready. The empty script at the end shows that taking also clears the queue.
    EXPECT_EQ(outbox.take_script(), "");
    ASSERT_TRUE(outbox.page_ready("a"));
    outbox.push(event("run://event"));
    outbox.push(reply("a", 2));
    EXPECT_EQ(handed_over(outbox.take_script()),
              (std::vector<std::string>{"e:sync://status", "r:a:1", "e:run://event", "r:a:2"}));
    EXPECT_EQ(outbox.take_script(), "");
}

// The reload runs through page_loading, page_committed and page_ready. The event pushed in between
// belongs to no document and reaches the new one, while the answers for "old" are dropped whether
// they were pushed before or after "new" announced itself.
TEST(Outbox, AnswersForAnEarlierDocumentAreDroppedAfterAReload) {
    Outbox outbox;
    ASSERT_TRUE(outbox.page_ready("old"));
    outbox.page_loading();
    outbox.push(reply("old", 1));  // a task that ended while the page reloaded
    outbox.push(event("sync://changed"));
    outbox.page_committed();
    ASSERT_TRUE(outbox.page_ready("new"));
    outbox.push(reply("old", 2));
    outbox.push(reply("new", 1));
    EXPECT_EQ(handed_over(outbox.take_script()), (std::vector<std::string>{"e:sync://changed", "r:new:1"}));
}

// The refused token does not replace the first: the answer for "frame" is dropped and the one for
// "top" still arrives.
TEST(Outbox, OnlyTheFirstAnnouncementOfALoadCounts) {
    Outbox outbox;
    ASSERT_TRUE(outbox.page_ready("top"));
    EXPECT_FALSE(outbox.page_ready("frame"));
    outbox.push(reply("frame", 1));
    outbox.push(reply("top", 1));
    EXPECT_EQ(handed_over(outbox.take_script()), (std::vector<std::string>{"r:top:1"}));
}

// page_loading alone only holds deliveries back. Since page_committed never came, the old token
// stays good, and page_load_failed releases the held answer without a second page_ready.
TEST(Outbox, ALoadThatFailsBeforeCommittingKeepsTheOldPage) {
    Outbox outbox;
    ASSERT_TRUE(outbox.page_ready("a"));
    outbox.page_loading();
    outbox.push(reply("a", 4));
    EXPECT_EQ(outbox.take_script(), "");
    outbox.page_load_failed();
    EXPECT_EQ(handed_over(outbox.take_script()), (std::vector<std::string>{"r:a:4"}));
}

// A long text goes to the page as an argument of a call of its own, in its
// place among the others; one that a call cannot carry (not UTF-8) goes in
// a script as every short one does.
TEST(Outbox, LongTextsGoAsArgumentsInTheirPlace) {
    Outbox outbox;
    ASSERT_TRUE(outbox.page_ready("a"));
    const std::string body(1 << 20, 'x');
    outbox.push(reply("a", 1));
    Delivery long_reply = reply("a", 2);
    long_reply.text = "\"" + body + "\"";
    outbox.push(long_reply);
    outbox.push(event("run://event"));
    Delivery not_utf8 = reply("a", 3);
    // The byte FF occurs in no valid UTF-8, so this text is as long as the other but cannot go as
    // an argument.
    not_utf8.text = "\"" + body + "\xFF\"";
    outbox.push(not_utf8);

    std::vector<std::string> order;
    for (;;) {
        for (const std::string& d : handed_over(outbox.take_script()))
            order.push_back("script " + d);
        std::optional<Delivery> argument = outbox.take_argument();
        if (!argument) break;
        EXPECT_EQ(argument->text, long_reply.text);
        order.push_back("argument " + named(delivery_header(*argument)));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"script r:a:1", "argument r:a:2", "script e:run://event", "script r:a:3"}));
    EXPECT_EQ(outbox.take_script(), "");
}

TEST(JsStringLiteral, ReadsBackAsTheSameText) {
    const std::string cases[] = {
        "",
        "plain",
        "quote \" backslash \\ slash /",
        "line\nfeed\r\ttab",
        std::string("nul \0 and \x01\x1f\x7f", 16),
        "\xE2\x80\xA8 line and paragraph \xE2\x80\xA9 separators",
        "</script><script>alert(1)</script>",
        "\");alert(1);(\"",
        "ümlaut, 漢字, emoji \xF0\x9F\x98\x80",
        R"({"a":1,"b":[true,null],"s":"\u0000"})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const std::string literal = js_string_literal(text);
        EXPECT_EQ(literal.find('\n'), std::string::npos);
        // JSON allows a raw U+2028, but older JavaScript engines read it as a line end inside a
        // string, so parsing the literal back would not show the fault.
        EXPECT_EQ(literal.find("\xE2\x80\xA8"), std::string::npos);
        EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), text);
    }
}

// The count of replacement characters matters too: the three bytes of the surrogate give three,
// the two of the overlong form give two, and a lone C3 gives one.
TEST(JsStringLiteral, InvalidUtf8BecomesReplacementCharacters) {
    // The first literals are split before the b because a hex escape would otherwise take it as a
    // further digit.
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // truncated sequence
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a lone surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(nlohmann::json::parse(js_string_literal(c.input)).get<std::string>(), c.expected);
    }
}

// The mailbox has no wake function; each test takes the deliveries itself.
struct Captured {
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>(nullptr);
    std::vector<Delivery> take() { return mailbox->take(); }
};

TEST(Reply, AnswersExactlyOnceAndEachFormIsJson) {
    Captured box;
    {
        Reply r(box.mailbox, "t", 1, "get_project");
        r.reject_error("notFound", "project 0190 not found");
        // Comes after an answer, so it must post nothing: four answers are given in this test and
        // three deliveries expected. The block's end and the two temporaries below check that an
        // answered reply stays silent when destroyed.
        r.resolve("{}");
    }
    Reply(box.mailbox, "t", 2, "get_project").reject_text("invalid args `id` for command `get_project`: x");
    Reply(box.mailbox, "t", 3, "app_info").resolve(R"({"version":"0.2.12"})");
    const auto got = box.take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].text, R"({"code":"notFound","message":"project 0190 not found"})");
    EXPECT_EQ(got[1].text, R"("invalid args `id` for command `get_project`: x")");
    EXPECT_TRUE(got[2].ok);
    EXPECT_EQ(got[2].id, 3u);
}

TEST(Reply, OneThatIsDroppedUnansweredStillAnswersOnce) {
    Captured box;
    {
        Reply first(box.mailbox, "t", 7, "send_request");
        Reply moved = std::move(first);
        Reply other(box.mailbox, "t", 8, "list_projects");
        other.resolve("[]");
        // Reply 8 was answered above, so its delivery comes first. This assignment rejects 7 under
        // its own id and name, then takes over an empty mailbox pointer, so leaving the block adds
        // nothing and two deliveries remain.
        moved = std::move(other);  // the call of 7 loses its reply here
    }
    const auto got = box.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 8u);
    EXPECT_EQ(got[1].id, 7u);
    EXPECT_FALSE(got[1].ok);
    EXPECT_EQ(got[1].text, R"("command send_request ended without an answer")");
}

TEST(Mailbox, WakesOncePerBatchKeepsEachThreadsOrderAndDropsAfterClose) {
    std::atomic<int> wakes{0};
    // The wake function only counts. Atomic, since posts come from several threads and the count
    // must hold whichever of them wakes.
    Mailbox mailbox([&] { ++wakes; });
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                Delivery d = event("e");
                d.token = std::to_string(t);
                d.id = static_cast<std::uint64_t>(i);
                mailbox.post(std::move(d));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    const auto got = mailbox.take();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kThreads * kEach));
    // The 2000 posts had no take between them, so they make one batch and one wake. The take above
    // ends that batch, which is why the next post wakes again.
    EXPECT_EQ(wakes.load(), 1);
    std::map<std::string, std::uint64_t> next;
    // A token's counter starts at 0 on first use, so each thread's ids must come as 0 to 499 in
    // order, however the threads were interleaved.
    for (const Delivery& d : got)
        EXPECT_EQ(d.id, next[d.token]++);

    mailbox.post(event("e"));
    EXPECT_EQ(wakes.load(), 2);
    // One event is still waiting at this point. The empty take below shows that closing drops it
    // as well as the one posted afterwards.
    mailbox.close();
    mailbox.post(event("late"));
    EXPECT_TRUE(mailbox.take().empty());
}

}  // namespace
}  // namespace quorvane::shell
