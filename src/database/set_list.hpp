#pragma once
// The SET list of an update built from the fields a call gives: one
// "column = ?" fragment per given field, each with its value, bound by position.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "database/sqlite.hpp"

namespace nubo::db {

// A value bound to one "?": NULL, a text or an integer.
using SqlValue = std::variant<std::nullptr_t, std::string, std::int64_t>;

class SetList {
 public:
  // Adds a fragment that holds one "?" and the value bound to it.
  void add(std::string fragment, SqlValue value);
  // Adds a fragment without a placeholder, such as "completed_date = NULL".
  void add_fixed(std::string fragment);
  // Adds the fragment with the text when the text is given.
  void add_if_given(std::string fragment, const std::optional<std::string>& value);

  // True while no field has been added.
  bool empty() const noexcept { return fragments_.empty(); }
  // The fragments joined with ", ".
  std::string joined() const;
  // Puts the joined list in place of "{}" in `statement_template`, binds the
  // values in order and then `id`, and runs the statement.
  void run(Connection& conn, std::string_view statement_template, std::string_view id) const;

 private:
  std::vector<std::string> fragments_;
  std::vector<SqlValue> values_;
};

// Binds one value at a position.
void bind_value(Statement& statement, int index, const SqlValue& value);

}  // namespace nubo::db
