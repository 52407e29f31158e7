#pragma once
// A statement's rows written straight to JSON text, one object per row, by a
// per-record description of its columns: no record and no JSON tree in
// between. The columns are read with the strict reads of Statement, so a row
// fails with the same texts, and the text is byte for byte what the JSON
// library writes for the same values (compact, UTF-8 kept, null for an absent
// value and for a real that is not finite).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.hpp"

namespace nubo::db {

// How one result column becomes one member.
enum class JsonColumnKind {
  Text,          // TEXT only
  TextOrEmpty,   // TEXT; NULL gives ""
  OptionalText,  // TEXT or NULL
  Int32,         // INTEGER within 32 bits
  OptionalInt32,
  Int64,
  OptionalInt64,
  Real,  // REAL or INTEGER
  OptionalReal,
  Bool,  // INTEGER within 32 bits, true when not 0
};

// Column i of the row fills member i: its key and how it is read.
struct JsonColumn {
  std::string_view key;
  JsonColumnKind kind;
};

class JsonRowWriter {
 public:
  explicit JsonRowWriter(std::span<const JsonColumn> columns);

  // Appends the current row as one object; throws DatabaseError at the first
  // column that does not fit, leaving `out` partly written.
  void append_row(const Statement& row, std::string& out) const;

  // Every remaining row as a JSON array; the first failing step or row fails
  // the whole list. With `expected_rows` (a count taken beforehand, 0 when
  // unknown) the text is reserved once from the size of its first rows, so a
  // long list is not copied again and again as it grows.
  std::string all_rows(Statement& statement, std::size_t expected_rows = 0) const;

 private:
  void append_value(const Statement& row, int column, JsonColumnKind kind, std::string& out) const;

  std::vector<JsonColumnKind> kinds_;
  // "{\"key\":" for the first member, ",\"key\":" for the others.
  std::vector<std::string> prefixes_;
};

// `text` as a JSON string with its quotes, escaped as the JSON library does.
void append_json_string(std::string_view text, std::string& out);

// A finite real as the JSON library writes it ("120.0", "0.1", "1e+300").
void append_json_real(double value, std::string& out);

}  // namespace nubo::db
