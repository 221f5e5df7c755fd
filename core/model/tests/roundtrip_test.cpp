// Randomly generated projects written and read back through every reader.

#include <gtest/gtest.h>

#include <random>

#include "core/model/project.h"
#include "core/model/tests/kinds.h"
#include "core/text/utf8.h"

namespace quorvane::model {
namespace {

// Builds a project from a seed, so a failing seed can be run again. All draws come from one engine
// in call order: adding, removing or moving a draw changes everything generated after it. The
// distribution's algorithm is left to the standard library, so a seed may give another project on
// another platform.
class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    Project project() {
        // Some projects chain folders close to the deepest the readers take.
        chain_ = pick(3) == 0 ? 45 + pick(11) : pick(6);
        Project p;
        p.id = uuid();
        p.name = text();
        p.description = text();
        p.variables = variables();
        p.auth = auth();
        p.scripts = scripts();
        p.items = items(0);
        return p;
    }

  private:
    // Gives 0 to n - 1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool coin() { return pick(2) == 0; }

    std::string text() {
        // ASCII, escapes and controls, two-, three- and four-byte characters.
        static constexpr char32_t samples[] = {U'a',      U'Z',    U'"',      U'\\',   U'/', U'\n',
                                               U'\t',     U'\x01', U'\x1f',   U'\x7f', U'é', U'€',
                                               U'\u2028', U'😀',    U'\xfffd', U' '};
        std::string s;
        // Zero to seven characters, so empty strings turn up regularly in every text member.
        int n = pick(8);
        for (int i = 0; i < n; ++i)
            text::append_utf8(s, samples[pick(std::size(samples))]);
        return s;
    }
    text::Uuid uuid() {
        text::Uuid u;
        // All 16 bytes are random and no version bits are set, so the readers must accept any
        // value in UUID form.
        for (auto& b : u.bytes)
            b = static_cast<std::uint8_t>(pick(256));
        return u;
    }
    std::vector<Variable> variables() {
        std::vector<Variable> out(pick(3));
        for (auto& v : out)
            v = Variable{coin() ? std::optional(uuid()) : std::nullopt, text(), text(), coin(), coin()};
        return out;
    }
    Scripts scripts() { return Scripts{text(), text()}; }
    // The default branch takes the last draw, 4. A new alternative needs both its own case and a
    // larger argument to pick, or it is never generated.
    Auth auth() {
        switch (pick(5)) {
            case 0:
                return Auth{Auth::Inherit{}};
            case 1:
                return Auth{Auth::NoAuth{}};
            case 2:
                return Auth{Auth::Bearer{text()}};
            case 3:
                return Auth{Auth::Basic{text(), text()}};
            default:
                return Auth{
                    Auth::ApiKey{text(), text(), coin() ? ApiKeyLocation::header : ApiKeyLocation::query}};
        }
    }
    // Type and src are drawn independently, so rows include a text field with a src and a file
    // without one. The writer omits the default type and an empty src, and the readers have to
    // restore both.
    std::vector<KeyValue> rows() {
        std::vector<KeyValue> out(pick(3));
        for (auto& r : out)
            r = KeyValue{text(),
                         text(),
                         coin(),
                         text(),
                         coin() ? FormFieldKind::text : FormFieldKind::file,
                         coin() ? text() : ""};
        return out;
    }
    Body body() {
        switch (pick(4)) {
            case 0:
                return Body{Body::None{}};
            case 1:
                // The cast takes 0 to 4, which relies on the enumerators being numbered from 0
                // without gaps.
                return Body{Body::Raw{text(), static_cast<BodyLanguage>(pick(5))}};
            case 2:
                return Body{Body::UrlEncoded{rows()}};
            default:
                return Body{Body::FormData{rows()}};
        }
    }
    Example example() {
        Example e;
        e.id = uuid();
        e.name = text();
        e.request = ExampleRequest{text(), text(), rows(), body()};
        // Covers the full 16-bit range, not just the usual HTTP status codes.
        e.status = static_cast<std::uint16_t>(pick(65536));
        e.headers = rows();
        e.body = text();
        std::int64_t ms = std::uniform_int_distribution<std::int64_t>(0, 4102444800000)(rng_);
        e.saved_at = text::from_unix_ms(ms);
        // Adds a part below one millisecond in half of the cases: 7 * 1 gives 7 nanoseconds, 250 *
        // 1000 gives 250 microseconds. The largest, 999 * 1000 = 999000, is still under a
        // millisecond, so the time never runs over into the next one.
        if (coin())
            e.saved_at.nanos += static_cast<std::uint32_t>(pick(1000)) * (coin() ? 1 : 1000) % 1000000;
        return e;
    }
    RequestItem request() {
        RequestItem r;
        r.id = uuid();
        r.name = text();
        r.description = text();
        r.method = coin() ? "GET" : text();
        r.url = text();
        r.headers = rows();
        r.body = body();
        r.auth = auth();
        r.scripts = scripts();
        r.examples.resize(pick(2));
        for (auto& e : r.examples)
            e = example();
        r.tls_verification = static_cast<TlsVerification>(pick(3));
        return r;
    }
    std::vector<Item> items(int depth) {
        std::vector<Item> out;
        // While the chain is unfinished there is at least one item to carry it on. Past depth 8
        // with the chain done, at most one item follows; elsewhere up to three.
        int n = depth < chain_ ? 1 + pick(2) : depth > 8 ? pick(2) : pick(4);
        for (int i = 0; i < n; ++i) {
            // The first item continues the chain; other folders appear only above depth 8. Deeper
            // down, a sibling is thus always a request, which keeps a 55-folder chain from
            // branching at every level.
            if ((i == 0 && depth < chain_) || (depth < 8 && pick(3) == 0)) {
                Folder f;
                f.id = uuid();
                f.name = text();
                f.description = text();
                f.auth = auth();
                f.scripts = scripts();
                f.items = items(depth + 1);
                out.push_back(Item{std::move(f)});
            } else {
                out.push_back(Item{request()});
            }
        }
        return out;
    }

    std::mt19937 rng_;
    int chain_ = 0;
};

TEST(RoundTrip, RandomProjectsThroughEveryReader) {
    int deepest = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Project p = Generator(seed).project();
        auto encoded = encode_project_doc(p);
        // Encoding refuses projects too deep to read back, so this also fails if the generator's
        // ranges grow past the limit.
        ASSERT_TRUE(encoded.ok()) << encoded.error().text();
        const std::string& compact = *encoded;
        std::string pretty = json::to_pretty(p);
        std::string scratch;
        // This second write exists only for its depth count; the text in scratch is not used.
        json::Writer depth_probe(scratch);
        json::write(depth_probe, p);
        deepest = std::max(deepest, depth_probe.max_depth());

        for (testing::Kind k : testing::kAllKinds) {
            SCOPED_TRACE(testing::kind_name(k));
            Project back;
            ASSERT_EQ(testing::read_as<Project>(k, compact, &back), "ok");
            EXPECT_EQ(back, p);
            // Equal objects are not enough: writing the copy again must give the same bytes, so
            // member order and omitted defaults are stable too.
            std::string again;
            serialize_project_compact(back, again);
            EXPECT_EQ(again, compact);
        }
        auto from_pretty = decode_project_doc(pretty);
        ASSERT_TRUE(from_pretty.ok()) << from_pretty.error().text();
        EXPECT_EQ(*from_pretty, p);
        auto args = json::parse_value("{\"project\":" + compact + "}");
        ASSERT_TRUE(args.ok());
        EXPECT_EQ(decode_project_argument(*args).value(), p);
    }
    // The generator reaches well into the nesting the readers allow.
    EXPECT_GT(deepest, 100);
}

}  // namespace
}  // namespace quorvane::model
