/*
 * Checks the SQLite wrapper end to end: transactions, text binding and UTF-8 repair, column reads
 * by storage type, the reuse and lifetime of compiled statements, and deferred checkpoints. Each
 * test opens its own database, so no state passes between them and they can run in any order.
 * In-memory databases serve for all but the checkpoint test, which needs a real file because
 * SQLite keeps no write-ahead log for a database in memory. Setup goes through the fixture
 * helpers, which record a failure themselves, while the calls under test return results that are
 * asserted here.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <optional>
#include <string>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/sqlite/transaction.h"
#include "apps/desktop/native/store/tests/store_fixture.h"

namespace quorvane::store::sqlite {
namespace {

using store::testing::exec;
using store::testing::query_one;

// Column v has no declared type, so SQLite applies no affinity and keeps a value in the storage
// class it was bound with. Every call makes a separate, private database.
Connection memory_db() {
    Connection db = store::testing::open_raw(":memory:");
    exec(db, "CREATE TABLE t (v)");
    return db;
}

TEST(SqliteTransaction, RollsBackUnlessCommitted) {
    Connection db = memory_db();
    {
        auto tx = Transaction::begin(db);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", "dropped").ok());
    }
    // Autocommit is on again only when no transaction is open, so this shows that destroying the
    // uncommitted tx ended it and did not leave the insert pending.
    EXPECT_TRUE(db.autocommit());
    {
        auto tx = Transaction::begin(db);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", "kept").ok());
        ASSERT_TRUE(tx->commit().ok());
    }
    // group_concat joins all rows, so one comparison covers both blocks: a surviving first insert
    // would give "dropped,kept".
    EXPECT_EQ(query_one(db, "SELECT group_concat(v) FROM t"), "kept");
}

TEST(SqliteStatement, BoundTextIsStoredAsIs) {
    Connection db = memory_db();
    // Spliced into the SQL, the quote and bracket would close the literal and the rest would drop
    // the table. The newline and the two-byte character check that other bytes survive too. The
    // same text is then bound in the WHERE clause, so the row is found only if the stored value
    // equals it.
    const std::string hostile = "x'); DROP TABLE t; --\n\xc3\xa9";
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", hostile).ok());
    auto statement = db.prepare("SELECT v FROM t WHERE v = ?1");
    ASSERT_TRUE(statement.ok());
    ASSERT_TRUE(statement->bind_all(hostile).ok());
    ASSERT_TRUE(statement->step().value());
    EXPECT_EQ(statement->read_text(0).value(), hostile);
}

// What is not UTF-8 never reaches the file; a text that an earlier build
// let through reads with U+FFFD where it has to.
TEST(SqliteStatement, TextThatIsNotUtf8IsStoredAndRepairedWithReplacements) {
    const std::string fffd = "\xEF\xBF\xBD";
    Connection db = memory_db();
    // ED A0 BD is a surrogate written as three bytes and FF cannot occur in UTF-8 at all, so both
    // are replaced on binding.
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", std::string("caf\xC3\xA9 \xED\xA0\xBD|\xFF")).ok());
    // Comparing hex shows the bytes in the table, not what a repairing read would make of them.
    // The three surrogate bytes become one EFBFBD, not three, and the valid C3A9 before them is
    // untouched.
    EXPECT_EQ(query_one(db, "SELECT hex(v) FROM t"), "636166C3A920EFBFBD7CEFBFBD");

    struct Case {
        const char* literal;
        std::string text;
        bool replaced;
    };
    // Casting a blob to TEXT yields a text value with those raw bytes and bypasses the replacement
    // done on binding, which is how invalid text gets in front of the read.
    const Case cases[] = {
        {"'caf\xC3\xA9'", "caf\xC3\xA9", false},
        {"CAST(x'636166C3A920EDA0BD' AS TEXT)", "caf\xC3\xA9 " + fffd, true},
        {"CAST(x'ff61' AS TEXT)", fffd + "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        auto statement = db.prepare(std::string("SELECT ") + c.literal);
        ASSERT_TRUE(statement.ok());
        ASSERT_TRUE(statement->step().value());
        auto read = statement->read_text_repairing(0);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->text, c.text);
        EXPECT_EQ(read->replaced, c.replaced);
    }
    auto null = db.prepare("SELECT NULL AS v");
    ASSERT_TRUE(null.ok());
    ASSERT_TRUE(null->step().value());
    // Repair concerns bytes, not types: NULL is still an error and does not turn into empty text.
    EXPECT_EQ(null->read_text_repairing(0).error().message,
              "invalid column type NULL at index 0 (v), expected TEXT");
}

TEST(SqliteStatement, ColumnsAreReadByTheirStorageType) {
    struct Case {
        const char* literal;
        bool text_ok;
        bool optional_text_ok;  // and absent when the value is NULL
        std::string error;      // of read_text
    };
    // No value is converted to text on the way out: 7 fails and does not read as "7". Empty text
    // counts as present, and the optional read forgives NULL alone, so invalid UTF-8 fails in both
    // reads.
    const Case cases[] = {
        {"'abc'", true, true, ""},
        {"''", true, true, ""},
        {"NULL", false, true, "invalid column type NULL at index 0 (v), expected TEXT"},
        {"7", false, false, "invalid column type INTEGER at index 0 (v), expected TEXT"},
        {"2.5", false, false, "invalid column type REAL at index 0 (v), expected TEXT"},
        {"x'00'", false, false, "invalid column type BLOB at index 0 (v), expected TEXT"},
        {"CAST(x'ff' AS TEXT)", false, false,
         "conversion error from type TEXT at index 0: invalid utf-8 sequence at byte 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        Connection db = store::testing::open_raw(":memory:");
        auto statement = db.prepare(std::string("SELECT ") + c.literal + " AS v");
        ASSERT_TRUE(statement.ok());
        ASSERT_TRUE(statement->step().value());
        auto text = statement->read_text(0);
        EXPECT_EQ(text.ok(), c.text_ok);
        if (!text.ok()) {
            EXPECT_EQ(text.error().message, c.error);
        }
        auto optional = statement->read_optional_text(0);
        EXPECT_EQ(optional.ok(), c.optional_text_ok);
        if (optional.ok()) {
            // Where the optional read succeeds, it holds a value exactly when read_text did; NULL
            // is the case that succeeds and is empty.
            EXPECT_EQ(optional->has_value(), c.text_ok);
        }
    }
}

// The statements compiled on the handle and not yet finalized.
int compiled_statements(const Connection& db) {
    int n = 0;
    // A null statement asks SQLite for the first one on the handle, and passing a statement asks
    // for the one after it. Statements held by the cache are counted along with those in use.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s != nullptr;
         s = sqlite3_next_stmt(db.handle(), s))
        ++n;
    return n;
}

TEST(SqliteStatement, ATextPreparedAgainIsTheSameStatementResetAndUnbound) {
    Connection db = memory_db();
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", "a").ok());
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", "b").ok());
    const std::string select = "SELECT ?1, count(*) FROM t";
    {
        auto first = db.prepare(select);
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(first->bind_all("bound").ok());
        ASSERT_TRUE(first->step().value());  // left mid-way, its read still open
    }
    // Taken after `first` has left scope, so the count includes the statement the cache kept from
    // it.
    const int compiled = compiled_statements(db);
    {
        auto again = db.prepare(select);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(compiled_statements(db), compiled) << "not compiled a second time";
        ASSERT_TRUE(again->step().value());
        // An unbound parameter reads as NULL, so an empty optional proves that "bound" was
        // cleared.
        EXPECT_FALSE(again->read_optional_text(0).value().has_value()) << "the binding did not stay";
        EXPECT_EQ(again->read_int64(1).value(), 2);
        // While that one is in use the same text is another statement.
        auto beside = db.prepare(select);
        ASSERT_TRUE(beside.ok());
        EXPECT_EQ(compiled_statements(db), compiled + 1);
        ASSERT_TRUE(beside->step().value());
        // An aggregate without GROUP BY gives exactly one row, so the second step reports the end.
        EXPECT_FALSE(beside->step().value());
    }
    // Schema changes are not held up by any statement the cache keeps, and
    // a kept one is compiled anew for the schema it meets.
    ASSERT_TRUE(db.execute("DROP TABLE t").ok());
    auto stale = db.prepare(select);
    // The missing table may surface when preparing or when stepping; both outcomes are folded into
    // one result so that the test does not depend on which.
    auto failed = stale.ok() ? stale->step() : Result<bool, SqliteError>(fail(stale.error()));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "no such table: t");
}

TEST(SqliteStatement, OneOutlivingItsConnectionIsStillFinalized) {
    std::optional<Statement> left;
    {
        Connection db = memory_db();
        auto statement = db.prepare("SELECT v FROM t");
        ASSERT_TRUE(statement.ok());
        // `left` is declared outside the block, so the moved statement outlives db, which is
        // destroyed at the closing brace.
        left.emplace(std::move(*statement));
    }
    // The table is empty, so false here means a normal end of rows; value() would not be there if
    // the step had failed.
    EXPECT_FALSE(left->step().value());
    left.reset();  // closes the handle the connection left open for it
}

// A commit leaves the log's checkpoint due instead of running it, up to the
// bound past which it still runs inside the commit. Small pages keep the
// bound's write small.
TEST(SqliteConnection, ACheckpointIsDueAfterALargeCommitAndRunsWhenAsked) {
    store::testing::TempDir dir;
    Connection db = store::testing::open_raw(dir.file("log.db"));
    // The page size has to be set before the table is created and before WAL mode, since a
    // database in WAL mode keeps the page size it has.
    exec(db, "PRAGMA page_size = 512");
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "CREATE TABLE t (v)");
    db.defer_checkpoints();
    struct Case {
        const char* name;
        std::size_t bytes;
        bool due;
    };
    // A 512-byte page cannot hold 600 bytes, so n * 600 bytes need more than n pages and pass the
    // mark whatever the constant is. The small write takes about 20 pages. Past the inline bound
    // nothing is due afterwards, because the commit has already run the checkpoint.
    const Case cases[] = {
        {"a small write", 10'000, false},
        {"past the due mark", Connection::kCheckpointPages * 600, true},
        {"past the bound", Connection::kInlineCheckpointPages * 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty backlog; otherwise pages from the case before would count
        // towards this one.
        ASSERT_TRUE(db.checkpoint().ok());
        ASSERT_FALSE(db.checkpoint_due());
        ASSERT_TRUE(db.execute("INSERT INTO t VALUES (?1)", std::string(c.bytes, 'x')).ok());
        EXPECT_EQ(db.checkpoint_due(), c.due);
    }
    ASSERT_TRUE(
        db.execute("INSERT INTO t VALUES (?1)", std::string(Connection::kCheckpointPages * 600, 'y')).ok());
    ASSERT_TRUE(db.checkpoint_due());
    ASSERT_TRUE(db.checkpoint().ok());
    EXPECT_FALSE(db.checkpoint_due());
    // Three rows from the cases and one from the last insert: checkpointing, inline or on request,
    // lost none.
    EXPECT_EQ(query_one(db, "SELECT count(*) FROM t"), "4");
}

}  // namespace
}  // namespace quorvane::store::sqlite
