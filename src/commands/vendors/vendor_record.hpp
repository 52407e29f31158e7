#pragma once
// The Vendor record and its field table.

#include <optional>
#include <string>

#include "database/record_table.hpp"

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

// The eleven columns in record order; the reply object has them as keys, null
// for an absent value.
extern const db::RecordTable<Vendor> kVendorTable;

}  // namespace nubo
