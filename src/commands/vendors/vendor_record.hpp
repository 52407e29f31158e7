#pragma once
// The Vendor record: its row reader and its JSON form.

#include <optional>
#include <string>

#include "core/json_read.hpp"
#include "database/sqlite.hpp"

namespace nubo {

struct Vendor {
  std::string id;
  std::string name;
  std::string vendor_type;
  std::optional<std::string> contact_info;
  std::optional<std::string> services;
  std::optional<std::string> notes;
  std::optional<std::string> website;
  std::string created_date;
  std::string modified_date;
  std::string created_by;
  std::string modified_by;
};

// Reads the current row of a vendor query (columns 0 to 10 in field order);
// the first column that cannot be read fails with the database layer's text.
Vendor vendor_from_row(const db::Statement& row);

// The reply object: eleven keys in field order, null for an absent value.
Json vendor_to_json(const Vendor& vendor);

}  // namespace nubo
