// Rows written straight to JSON text: the same bytes the JSON library writes
// for the values the strict column reads give, and the same failures.

#include <gtest/gtest.h>

#include <cmath>

#include "core/json_write.hpp"
#include "database/json_rows.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

using db::JsonColumnKind;

// Position ties this table to columns a to j and to the indexes in through_values, so all three
// must change together. The names here become JSON keys; error texts use the SQL column names
// instead.
constexpr db::JsonColumn kColumnOfEachKind[] = {
    {"text", JsonColumnKind::Text},          {"or_empty", JsonColumnKind::TextOrEmpty},
    {"opt_text", JsonColumnKind::OptionalText}, {"i32", JsonColumnKind::Int32},
    {"opt_i32", JsonColumnKind::OptionalInt32}, {"i64", JsonColumnKind::Int64},
    {"opt_i64", JsonColumnKind::OptionalInt64}, {"real", JsonColumnKind::Real},
    {"opt_real", JsonColumnKind::OptionalReal}, {"flag", JsonColumnKind::Bool},
};

// The reference: the strict reads into values, then the JSON library.
Json through_values(const db::Statement& row) {
  ObjectWriter out(10);
  out.add("text", row.text(0));
  // NULL becomes an empty string here, while the optional reads around it keep NULL as JSON null.
  out.add("or_empty", row.optional_text(1).value_or(""));
  out.add("opt_text", row.optional_text(2));
  out.add("i32", row.int32(3));
  out.add("opt_i32", row.optional_int32(4));
  out.add("i64", row.int64(5));
  out.add("opt_i64", row.optional_int64(6));
  out.add("real", row.real(7));
  out.add("opt_real", row.optional_real(8));
  // Any non-zero value is true, but it is read as a 32-bit integer first, so a larger number fails
  // instead of counting as true.
  out.add("flag", row.int32(9) != 0);
  return out.take();
}

class JsonRows : public ::testing::Test {
 protected:
  JsonRows() {
    // Columns without a declared type do no conversion, so each value keeps the type it was
    // inserted with. The failure cases need this to put a wrong type in a chosen column.
    conn_.execute("CREATE TABLE t (a, b, c, d, e, f, g, h, i, j)");
  }
  // Row order is fixed so that two separate reads of the table can be compared as text.
  db::Statement select() { return conn_.prepare("SELECT * FROM t ORDER BY rowid"); }

  testing::TempDir dir_;
  db::Connection conn_ = db::Connection::open(dir_.path() / "rows.db");
  const db::JsonRowWriter writer_{kColumnOfEachKind};
};

TEST_F(JsonRows, EveryKindWritesWhatTheJsonLibraryWrites) {
  // The rows cover NULLs, characters that need escaping, both ends of the integer ranges and very
  // large and small reals. 1e999 overflows to infinity, and 0 and 120 in the real columns are
  // stored as integers, which the real reads must accept.
  conn_.execute(
      "INSERT INTO t VALUES"
      " ('', NULL, NULL, 0, NULL, 0, NULL, 0, NULL, 0),"
      " (CAST(x'00221f5c7f0a' AS TEXT) || 'é🎵', 'x', '\"', 2147483647, -2147483648,"
      "  9223372036854775807, -9223372036854775808, 1e300, -0.0, -1),"
      " ('k', '', 'y', -2147483648, 2147483647, -1, 1, 120, 0.1, 2147483647),"
      " ('inf', '', NULL, 1, 1, 1, 1, 1e999, -1e999, 1),"
      " ('small', '', NULL, 1, 1, 1, 1, 5e-324, 1.7976931348623157e308, 1),"
      " ('exp', '', NULL, 1, 1, 1, 1, 1e16, 1e-5, 1),"
      " ('mid', '', NULL, 1, 1, 1, 1, 123456.789, 1e15, 1)");
  db::Statement rows = select();
  Json expected = Json::array();
  while (rows.step()) expected.push_back(through_values(rows));

  // The first statement has been stepped to its end, so the writer gets a fresh one.
  db::Statement again = select();
  const std::string text = writer_.all_rows(again);
  EXPECT_EQ(text, expected.dump());
  // Checks the bytes directly, in addition to the comparison with the library: control characters
  // are escaped, but 0x7f and the UTF-8 characters pass through unchanged. The literal is split
  // because a raw string would not interpret \x7f.
  EXPECT_NE(text.find(R"("text":"\u0000\"\u001f\\)" "\x7f" R"(\né🎵")"), std::string::npos) << text;
  // JSON has no infinity, so both infinite values must be written as null.
  EXPECT_NE(text.find(R"("real":null,"opt_real":null)"), std::string::npos) << text;

  conn_.execute("DELETE FROM t");
  db::Statement none = select();
  EXPECT_EQ(writer_.all_rows(none), "[]");
}

TEST_F(JsonRows, ALongListReadsTheSameWhateverCountItExpects) {
  // Enough rows to pass the sample the reserve is sized from, longer further down.
  conn_.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
      " INSERT INTO t SELECT 'row ' || i || printf('%.*c', i / 10, 'x'), '', NULL, i, NULL, -i, NULL, i / 7.0,"
      " NULL, i % 2 FROM n");
  // Read without a count, this is the reference text. Row 100 carries 10 x's and row 3000 carries
  // 300, so an estimate from early rows falls short.
  db::Statement plain = select();
  const std::string expected = writer_.all_rows(plain);
  ASSERT_EQ(Json::parse(expected).size(), 3000u);
  // The count is far too low, half, exact or far too high; it may affect the space reserved but
  // never the output.
  for (const std::size_t count : {std::size_t{1}, std::size_t{1500}, std::size_t{3000}, std::size_t{100000}}) {
    db::Statement rows = select();
    EXPECT_EQ(writer_.all_rows(rows, count), expected) << count;
  }
}

TEST_F(JsonRows, ARowThatDoesNotFitFailsWithTheStrictReadsText) {
  struct Case {
    const char* values;
    const char* expected;
  };
  // Each case spoils one column and leaves the others valid, so the reported zero-based index is
  // unambiguous. The out-of-range integers lie just one past the 32-bit limits, and x'c3' starts a
  // two-byte UTF-8 character that never ends.
  const Case cases[] = {
      {"(NULL, '', NULL, 0, NULL, 0, NULL, 0, NULL, 0)", "Invalid column type Null at index: 0, name: a"},
      {"('a', 1, NULL, 0, NULL, 0, NULL, 0, NULL, 0)", "Invalid column type Integer at index: 1, name: b"},
      {"('a', '', x'41', 0, NULL, 0, NULL, 0, NULL, 0)", "Invalid column type Blob at index: 2, name: c"},
      {"('a', '', NULL, 2147483648, NULL, 0, NULL, 0, NULL, 0)", "Integer 2147483648 out of range at index 3"},
      {"('a', '', NULL, 0, 1.5, 0, NULL, 0, NULL, 0)", "Invalid column type Real at index: 4, name: e"},
      {"('a', '', NULL, 0, NULL, NULL, NULL, 0, NULL, 0)", "Invalid column type Null at index: 5, name: f"},
      {"('a', '', NULL, 0, NULL, 0, NULL, 'x', NULL, 0)", "Invalid column type Text at index: 7, name: h"},
      {"('a', '', NULL, 0, NULL, 0, NULL, 0, NULL, -2147483649)", "Integer -2147483649 out of range at index 9"},
      {"('a', '', CAST(x'c3' AS TEXT), 0, NULL, 0, NULL, 0, NULL, 0)",
       "Conversion error from type Text at index: 2, incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& c : cases) {
    conn_.execute("DELETE FROM t");
    // A valid row comes first, so the failure arises after output has begun; the call must throw
    // and not return a shortened array.
    conn_.execute("INSERT INTO t VALUES ('first', '', NULL, 0, NULL, 0, NULL, 0, NULL, 0)");
    conn_.execute(std::string("INSERT INTO t VALUES ") + c.values);
    db::Statement rows = select();
    try {
      writer_.all_rows(rows);
      ADD_FAILURE() << c.values << " was written";
    } catch (const db::DatabaseError& error) {
      EXPECT_STREQ(error.what(), c.expected);
    }
  }
}

}  // namespace
}  // namespace nubo
