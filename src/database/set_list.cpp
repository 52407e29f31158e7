/*
 * Gathers the assignments of an update whose columns are known only at run time, then splices them
 * into a statement template and runs it. Fragments become part of the SQL text as they stand,
 * while values travel as bindings. The two lists need not be equally long: they match through the
 * order of the "?" marks, not by index.
 */
#include "database/set_list.hpp"

#include <stdexcept>

namespace nubo::db {

void SetList::add(std::string fragment, SqlValue value) {
  fragments_.push_back(std::move(fragment));
  values_.push_back(std::move(value));
}

void SetList::add_fixed(std::string fragment) { fragments_.push_back(std::move(fragment)); }

void SetList::add_if_given(std::string fragment, const std::optional<std::string>& value) {
  if (value) add(std::move(fragment), *value);
}

std::string SetList::joined() const {
  std::string text;
  for (const std::string& fragment : fragments_) {
    if (!text.empty()) text += ", ";
    text += fragment;
  }
  return text;
}

void SetList::run(Connection& conn, std::string_view statement_template, std::string_view id) const {
  const auto slot = statement_template.find("{}");
  if (slot == std::string_view::npos) throw std::logic_error("update template without {}");
  std::string sql(statement_template.substr(0, slot));
  sql += joined();
  sql += statement_template.substr(slot + 2);
  Statement statement = conn.prepare(sql);
  int index = 0;
  for (const SqlValue& value : values_) bind_value(statement, ++index, value);
  // After two values at positions 1 and 2 the id takes 3, so its "?" must follow "{}" in the
  // template.
  statement.bind(++index, id);
  statement.run();
}

void bind_value(Statement& statement, int index, const SqlValue& value) {
  std::visit([&](const auto& held) { statement.bind(index, held); }, value);
}

}  // namespace nubo::db
