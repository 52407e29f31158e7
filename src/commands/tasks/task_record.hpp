#pragma once
// The Task record, one task with the names of its links, and its field table.

#include <cstdint>
#include <optional>
#include <string>

#include "database/record_table.hpp"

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

// The task query's columns, each link id next to its joined name; the reply
// object has the 22 keys in field order, the four ids together and the four
// names after them, null for an absent value.
extern const db::RecordTable<Task> kTaskTable;

}  // namespace nubo
