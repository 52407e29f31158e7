#pragma once
// The Contact record: its row reader and its JSON form.

#include <optional>
#include <string>

#include "core/json_read.hpp"
#include "database/sqlite.hpp"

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

// Reads the current row of a contact query (columns 0 to 13 in field order);
// the first column that cannot be read fails with the database layer's text.
Contact contact_from_row(const db::Statement& row);

// The reply object: fourteen keys in field order, null for an absent value.
Json contact_to_json(const Contact& contact);

}  // namespace nubo
