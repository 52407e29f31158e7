#pragma once
// One table per record: each field's column (which is also its JSON key) and
// its member. The SELECT list, the row reader, the INSERT, the SET list of an
// update and the JSON object are all made from it, so a new column is one row.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/ids.hpp"
#include "core/json_write.hpp"
#include "database/json_rows.hpp"
#include "database/sqlite.hpp"

namespace nubo::db {

// The member a field fills; its type says how the column is read and bound.
template <class Record>
using FieldMember =
    std::variant<std::string Record::*, std::optional<std::string> Record::*, std::int32_t Record::*,
                 std::optional<std::int32_t> Record::*, std::int64_t Record::*, std::optional<std::int64_t> Record::*,
                 double Record::*, std::optional<double> Record::*, bool Record::*>;

enum class FieldRule {
  Plain,
  NullReadsEmpty,  // a text member that reads NULL as ""
  KeyLast,         // written after the fields without this rule, in table order
};

template <class Record>
struct Field {
  // The JSON key; for a stored field also its column in the record's own table.
  std::string_view name;
  FieldMember<Record> member;
  // The SELECT item of a value that comes from elsewhere (a joined table, an
  // expression). Such a field is read and written out, never stored.
  std::string_view select = {};
  FieldRule rule = FieldRule::Plain;

  bool stored() const noexcept { return select.empty(); }
};

template <class Record>
struct RecordTable {
  std::string_view table;
  // In SELECT order: column i of a row fills field i.
  std::span<const Field<Record>> fields;
  // For a query over joined tables: the own table's alias, and the joins.
  std::string_view alias = {};
  std::string_view joins = {};
};

namespace record_detail {

inline void read_column(const Statement& row, int column, FieldRule rule, std::string& out) {
  out = rule == FieldRule::NullReadsEmpty ? row.optional_text(column).value_or(std::string()) : row.text(column);
}
inline void read_column(const Statement& row, int column, FieldRule, std::optional<std::string>& out) {
  out = row.optional_text(column);
}
inline void read_column(const Statement& row, int column, FieldRule, std::int32_t& out) { out = row.int32(column); }
inline void read_column(const Statement& row, int column, FieldRule, std::optional<std::int32_t>& out) {
  out = row.optional_int32(column);
}
inline void read_column(const Statement& row, int column, FieldRule, std::int64_t& out) { out = row.int64(column); }
inline void read_column(const Statement& row, int column, FieldRule, std::optional<std::int64_t>& out) {
  out = row.optional_int64(column);
}
inline void read_column(const Statement& row, int column, FieldRule, double& out) { out = row.real(column); }
inline void read_column(const Statement& row, int column, FieldRule, std::optional<double>& out) {
  out = row.optional_real(column);
}
// A flag is a 32-bit integer, true when not 0.
inline void read_column(const Statement& row, int column, FieldRule, bool& out) { out = row.int32(column) != 0; }

template <class Value>
JsonColumnKind json_kind(FieldRule rule) {
  if constexpr (std::is_same_v<Value, std::string>) {
    return rule == FieldRule::NullReadsEmpty ? JsonColumnKind::TextOrEmpty : JsonColumnKind::Text;
  } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
    return JsonColumnKind::OptionalText;
  } else if constexpr (std::is_same_v<Value, std::int32_t>) {
    return JsonColumnKind::Int32;
  } else if constexpr (std::is_same_v<Value, std::optional<std::int32_t>>) {
    return JsonColumnKind::OptionalInt32;
  } else if constexpr (std::is_same_v<Value, std::int64_t>) {
    return JsonColumnKind::Int64;
  } else if constexpr (std::is_same_v<Value, std::optional<std::int64_t>>) {
    return JsonColumnKind::OptionalInt64;
  } else if constexpr (std::is_same_v<Value, double>) {
    return JsonColumnKind::Real;
  } else if constexpr (std::is_same_v<Value, std::optional<double>>) {
    return JsonColumnKind::OptionalReal;
  } else {
    static_assert(std::is_same_v<Value, bool>);
    return JsonColumnKind::Bool;
  }
}

// "a, b, c" from the names of the fields `keep` accepts, each made by `item`.
template <class Record, class Keep, class Item>
std::string joined(const RecordTable<Record>& table, Keep keep, Item item) {
  std::string text;
  for (const Field<Record>& field : table.fields) {
    if (!keep(field)) continue;
    if (!text.empty()) text += ", ";
    text += item(field);
  }
  return text;
}

}  // namespace record_detail

// "SELECT <every field> FROM <table> [alias] [joins]"; callers add the
// condition and the order.
template <class Record>
std::string select_sql(const RecordTable<Record>& table) {
  const auto item = [&](const Field<Record>& field) {
    if (!field.stored()) return std::string(field.select);
    return table.alias.empty() ? std::string(field.name) : std::string(table.alias) + "." + std::string(field.name);
  };
  std::string sql = "SELECT " + record_detail::joined(table, [](const auto&) { return true; }, item);
  sql += " FROM ";
  sql += table.table;
  if (!table.alias.empty()) sql += " " + std::string(table.alias);
  if (!table.joins.empty()) sql += " " + std::string(table.joins);
  return sql;
}

// The current row as a record; the first column that does not fit fails with
// the database layer's text.
template <class Record>
Record read_record(const Statement& row, const RecordTable<Record>& table) {
  Record record{};
  int column = 0;
  for (const Field<Record>& field : table.fields) {
    std::visit([&](auto member) { record_detail::read_column(row, column, field.rule, record.*member); },
               field.member);
    ++column;
  }
  return record;
}

// Every remaining row; the first failing step or row fails the whole list.
template <class Record>
std::vector<Record> read_records(Statement& statement, const RecordTable<Record>& table) {
  std::vector<Record> records;
  while (statement.step()) records.push_back(read_record(statement, table));
  return records;
}

// The one row the statement gives; "Query returned no rows" when it gives none.
template <class Record>
Record read_single(Statement& statement, const RecordTable<Record>& table) {
  if (!statement.step()) throw no_rows_error();
  return read_record(statement, table);
}

// The rows of the table's SELECT followed by `rest` (a condition, an order),
// with `values` bound from position 1.
template <class Record, class... Values>
std::vector<Record> select_records(Connection& conn, const RecordTable<Record>& table, std::string_view rest,
                                   const Values&... values) {
  Statement statement = conn.prepare(select_sql(table) + " " + std::string(rest));
  statement.bind_all(values...);
  return read_records(statement, table);
}

// The one row of such a query; "Query returned no rows" when there is none.
template <class Record, class... Values>
Record select_record(Connection& conn, const RecordTable<Record>& table, std::string_view rest,
                     const Values&... values) {
  Statement statement = conn.prepare(select_sql(table) + " " + std::string(rest));
  statement.bind_all(values...);
  return read_single(statement, table);
}

template <class Record>
std::vector<JsonColumn> json_columns(const RecordTable<Record>& table);

// The rows of such a query straight as the JSON text of records_json: a long
// list is written without a record or a JSON tree per row, into a text
// reserved once for the table's row count (pages reserved past the rows the
// query gives take no memory), not copied again and again as it grows.
template <class Record, class... Values>
std::string select_records_json(Connection& conn, const RecordTable<Record>& table, std::string_view rest,
                                const Values&... values) {
  Statement count = conn.prepare("SELECT count(*) FROM " + std::string(table.table));
  const std::size_t rows = count.step() ? static_cast<std::size_t>(count.int64(0)) : 0;
  Statement statement = conn.prepare(select_sql(table) + " " + std::string(rest));
  statement.bind_all(values...);
  const std::vector<JsonColumn> columns = json_columns(table);
  return JsonRowWriter(columns).all_rows(statement, rows);
}

// Deletes the row with that id.
template <class Record>
void delete_record(Connection& conn, const RecordTable<Record>& table, std::string_view id) {
  conn.prepare("DELETE FROM " + std::string(table.table) + " WHERE id = ?1").bind(1, id).run();
}

// Inserts records of one table with a statement prepared once.
template <class Record>
class RecordInserter {
 public:
  RecordInserter(Connection& conn, const RecordTable<Record>& table) : table_(table), insert_(conn.prepare(sql())) {}

  // Stores every field of `record` that the table stores.
  void insert(const Record& record) {
    insert_.reset();
    int index = 0;
    for (const Field<Record>& field : table_.fields) {
      if (!field.stored()) continue;
      std::visit([&](auto member) { insert_.bind(++index, record.*member); }, field.member);
    }
    insert_.run();
  }

 private:
  std::string sql() const {
    const auto stored = [](const Field<Record>& field) { return field.stored(); };
    return "INSERT INTO " + std::string(table_.table) + " (" +
           record_detail::joined(table_, stored, [](const auto& field) { return std::string(field.name); }) +
           ") VALUES (" + record_detail::joined(table_, stored, [](const auto&) { return std::string("?"); }) + ")";
  }

  const RecordTable<Record>& table_;
  Statement insert_;
};

template <class Record>
void insert_record(Connection& conn, const RecordTable<Record>& table, const Record& record) {
  RecordInserter<Record>(conn, table).insert(record);
}

// The fields an update sets, with their values: "UPDATE <table> SET ... WHERE id = ?".
template <class Record>
class Changes {
 public:
  explicit Changes(const RecordTable<Record>& table) : table_(table), given_(table.fields.size(), false) {}

  // Sets the field to the value when a value is given.
  template <class Value, class Given>
  void give(Value Record::*member, const std::optional<Given>& value) {
    if (value) set(member, Value(*value));
  }
  // Sets the field; an absent optional writes NULL.
  template <class Value>
  void set(Value Record::*member, std::type_identity_t<Value> value) {
    values_.*member = std::move(value);
    given_[position_of(member)] = true;
  }

  // The record holding the values set so far; the other fields keep their defaults.
  const Record& values() const noexcept { return values_; }

  bool empty() const noexcept { return std::find(given_.begin(), given_.end(), true) == given_.end(); }

  // Writes the set fields to the row with that id.
  void run(Connection& conn, std::string_view id) const {
    const auto is_given = [&](const Field<Record>& field) { return given_[&field - table_.fields.data()]; };
    std::string sql = "UPDATE " + std::string(table_.table) + " SET " +
                      record_detail::joined(table_, is_given,
                                            [](const auto& field) { return std::string(field.name) + " = ?"; }) +
                      " WHERE id = ?";
    Statement update = conn.prepare(sql);
    int index = 0;
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
      if (!given_[i]) continue;
      std::visit([&](auto member) { update.bind(++index, values_.*member); }, table_.fields[i].member);
    }
    update.bind(++index, id);
    update.run();
  }

 private:
  template <class Value>
  std::size_t position_of(Value Record::*member) const {
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
      const auto* held = std::get_if<Value Record::*>(&table_.fields[i].member);
      if (held != nullptr && *held == member && table_.fields[i].stored()) return i;
    }
    throw std::logic_error("update of a field the table does not store");
  }

  const RecordTable<Record>& table_;
  Record values_{};
  std::vector<bool> given_;
};

// Like `give`, but an empty text clears the field to NULL: how an edit says
// that a link or a date is gone, where an empty text would not be one.
template <class Record>
void give_clearing(Changes<Record>& changes, std::optional<std::string> Record::*member,
                   const std::optional<std::string>& value) {
  if (value && value->empty()) {
    changes.set(member, std::nullopt);
  } else {
    changes.give(member, value);
  }
}

// For records with the bookkeeping fields: nothing runs when no field is
// given; otherwise the given fields are written with modified_date = `now`.
template <class Record>
void update_stamped(Connection& conn, std::string_view id, Changes<Record> changes, const std::string& now) {
  if (changes.empty()) return;
  changes.set(&Record::modified_date, now);
  changes.run(conn, id);
}

// The author every new row names.
inline constexpr const char* kRecordAuthor = "nubo";

// A new record's id, its creation and modification time (both `now`) and its authors.
template <class Record>
void stamp_created(Record& record, const std::string& now) {
  record.id = new_id();
  record.created_date = now;
  record.modified_date = now;
  record.created_by = kRecordAuthor;
  record.modified_by = kRecordAuthor;
}

// The record as a JSON object: one key per field in table order, those with
// FieldRule::KeyLast after the others; null for an absent value.
template <class Record>
Json record_json(const Record& record, const RecordTable<Record>& table) {
  ObjectWriter out(table.fields.size());
  for (const bool last : {false, true}) {
    for (const Field<Record>& field : table.fields) {
      if ((field.rule == FieldRule::KeyLast) != last) continue;
      std::visit([&](auto member) { out.add(field.name, record.*member); }, field.member);
    }
  }
  return out.take();
}

// The records as a JSON array of record_json objects.
template <class Record>
Json records_json(const std::vector<Record>& records, const RecordTable<Record>& table) {
  Json list = Json::array();
  for (const Record& record : records) list.push_back(record_json(record, table));
  return list;
}

// The columns of a row writer that writes rows of this table's SELECT as
// record_json would write them.
template <class Record>
std::vector<JsonColumn> json_columns(const RecordTable<Record>& table) {
  std::vector<JsonColumn> columns;
  for (const Field<Record>& field : table.fields) {
    if (field.rule == FieldRule::KeyLast) throw std::logic_error("a row writer writes keys in column order");
    const JsonColumnKind kind = std::visit(
        [&](auto member) {
          using Value = std::remove_cvref_t<decltype(std::declval<Record&>().*member)>;
          return record_detail::json_kind<Value>(field.rule);
        },
        field.member);
    columns.push_back({field.name, kind});
  }
  return columns;
}

}  // namespace nubo::db
