/*
 * Turns database rows into JSON by appending to one string. JsonRowWriter builds the fixed text
 * before each value once, in its constructor: a brace or comma, the escaped key and a colon.
 * all_rows then steps the statement, and append_row alternates these prefixes with values written
 * according to their column's kind. Values are fetched by position, so the columns given to the
 * constructor must be in the order of the statement's result columns.
 */
#include "database/json_rows.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace nubo::db {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The two-character escapes; 0 where a byte needs "\u00xx" or none.
char short_escape(unsigned char byte) {
  switch (byte) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return 0;
  }
}

// Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 is copied as it is, without a check that
// it is valid.
bool needs_escape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

template <class Integer>
void append_integer(Integer value, std::string& out) {
  // The longest 64-bit value, sign included, has 20 characters, so to_chars cannot run out of
  // room.
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// Value is deduced from the optional and from the function pointer, so the two must agree exactly;
// append_int32 and append_int64 supply such signatures.
template <class Value>
void append_optional(const std::optional<Value>& value, std::string& out, void (*append)(Value, std::string&)) {
  if (value) {
    append(*value, out);
  } else {
    out += "null";
  }
}

// JSON has no notation for NaN or infinity.
void append_real_or_null(double value, std::string& out) {
  if (std::isfinite(value)) {
    append_json_real(value, out);
  } else {
    out += "null";
  }
}

void append_text(std::string_view text, std::string& out) { append_json_string(text, out); }
void append_int32(std::int32_t value, std::string& out) { append_integer(value, out); }
void append_int64(std::int64_t value, std::string& out) { append_integer(value, out); }

// Rows measured before the whole text is reserved: enough to average out
// one odd row, and cheap to copy once.
constexpr std::size_t kSampleRows = 1024;

// Reserves for `expected` rows at the size of the first `written` ones, with
// an eighth more for longer rows further down and for the reply's envelope.
// Reserved pages that are never written take no memory.
void reserve_for_all(std::string& out, std::size_t written, std::size_t expected) {
  // If 1024 rows took 102400 bytes, a row averages 100, and 10000 expected rows reserve 1125064
  // bytes.
  const double per_row = static_cast<double>(out.size()) / static_cast<double>(written);
  out.reserve(static_cast<std::size_t>(per_row * static_cast<double>(expected) * 1.125) + 64);
}

}  // namespace

void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  // Start of the bytes not yet written. Runs without escapes are copied whole: for a"b, the quote
  // first flushes a, then its escape is written, and the append after the loop adds b.
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!needs_escape(byte)) continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    if (const char escape = short_escape(byte)) {
      out += '\\';
      out += escape;
    } else {
      const char code[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      out.append(code, sizeof code);
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

void append_json_real(double value, std::string& out) {
  // The JSON library's own shortest round-trip form, so replies keep their bytes.
  char digits[64];
  // The value must be finite; append_real_or_null sees to that for row values.
  const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(end - digits));
}

JsonRowWriter::JsonRowWriter(std::span<const JsonColumn> columns) {
  kinds_.reserve(columns.size());
  prefixes_.reserve(columns.size());
  for (const JsonColumn& column : columns) {
    // Only the first prefix opens the object: columns id and name give {"id": and ,"name":.
    std::string prefix(prefixes_.empty() ? "{" : ",");
    append_json_string(column.key, prefix);
    prefix += ':';
    prefixes_.push_back(std::move(prefix));
    kinds_.push_back(column.kind);
  }
}

void JsonRowWriter::append_value(const Statement& row, int column, JsonColumnKind kind, std::string& out) const {
  switch (kind) {
    case JsonColumnKind::Text: return append_text(row.text_view(column), out);
    case JsonColumnKind::TextOrEmpty:
      // A NULL becomes "" for this kind, while OptionalText writes null.
      return append_text(row.optional_text_view(column).value_or(std::string_view()), out);
    case JsonColumnKind::OptionalText: return append_optional(row.optional_text_view(column), out, append_text);
    case JsonColumnKind::Int32: return append_int32(row.int32(column), out);
    case JsonColumnKind::OptionalInt32: return append_optional(row.optional_int32(column), out, append_int32);
    case JsonColumnKind::Int64: return append_int64(row.int64(column), out);
    case JsonColumnKind::OptionalInt64: return append_optional(row.optional_int64(column), out, append_int64);
    case JsonColumnKind::Real: return append_real_or_null(row.real(column), out);
    case JsonColumnKind::OptionalReal: return append_optional(row.optional_real(column), out, append_real_or_null);
    case JsonColumnKind::Bool: out += row.int32(column) != 0 ? "true" : "false"; return;
  }
}

void JsonRowWriter::append_row(const Statement& row, std::string& out) const {
  // Without columns there is no prefix to write the opening brace.
  if (kinds_.empty()) {
    out += "{}";
    return;
  }
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    out += prefixes_[i];
    append_value(row, static_cast<int>(i), kinds_[i], out);
  }
  out += '}';
}

std::string JsonRowWriter::all_rows(Statement& statement, std::size_t expected_rows) const {
  std::string out = "[";
  std::size_t written = 0;
  while (statement.step()) {
    if (written > 0) out += ',';
    append_row(statement, out);
    // The count equals kSampleRows just once, so this reserves at most once, and short results
    // never do. expected_rows is only a hint: a wrong number changes the memory reserved, not the
    // text.
    if (++written == kSampleRows && expected_rows > written) reserve_for_all(out, written, expected_rows);
  }
  out += ']';
  return out;
}

}  // namespace nubo::db
