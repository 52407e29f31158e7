#pragma once
// The Task record: one task with the names of its links, its row reader and
// its JSON form.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_read.hpp"
#include "database/sqlite.hpp"

namespace nubo {

struct Task {
  std::string id;
  std::string title;
  std::optional<std::string> description;
  std::string status;
  std::string priority;
  std::string task_type;
  std::optional<std::string> assigned_to;
  std::optional<std::string> due_date;
  std::optional<std::string> completed_date;
  std::int32_t order_index = 0;
  std::string created_date;
  std::string modified_date;
  std::string created_by;
  std::string modified_by;
  std::optional<std::string> project_id;
  std::optional<std::string> artist_id;
  std::optional<std::string> contact_id;
  std::optional<std::string> vendor_id;
  std::optional<std::string> project_name;
  std::optional<std::string> artist_name;
  std::optional<std::string> contact_name;
  std::optional<std::string> vendor_name;
};

// Reads the current row of the task query, whose columns interleave each link
// id with its name; columns are read in position order and the first that
// cannot be read fails with the database layer's text.
Task task_from_row(const db::Statement& row);

// The reply object: 22 keys in field order, the four ids together and the four
// names after them; null for an absent value, order_index as a number.
Json task_to_json(const Task& task);

}  // namespace nubo
