#pragma once
// The Contact record and its field table.

#include <optional>
#include <string>

#include "database/record_table.hpp"

namespace nubo {

struct Contact {
  std::string id;
  std::string name;
  std::string contact_type;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  std::optional<std::string> communication_history;
  std::optional<std::string> contracts;
  std::optional<std::string> payment_history;
  std::string created_date;
  std::string modified_date;
  std::string created_by;
  std::string modified_by;
};

// The fourteen columns in record order; the reply object has them as keys,
// null for an absent value.
extern const db::RecordTable<Contact> kContactTable;

}  // namespace nubo
