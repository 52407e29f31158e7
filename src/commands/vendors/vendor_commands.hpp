#pragma once
// The vendor commands of the address book.

#include <optional>
#include <string>
#include <vector>

#include "commands/vendors/vendor_record.hpp"
#include "contract/command.hpp"

namespace nubo {

// The data fields a create or an update may give; absent means not given.
struct VendorFields {
  std::optional<std::string> name;
  std::optional<std::string> vendor_type;
  std::optional<std::string> contact_info;
  std::optional<std::string> services;
  std::optional<std::string> notes;
  std::optional<std::string> website;
};

// Every vendor, by name in byte order.
std::vector<Vendor> list_vendors(db::Connection& conn);
// One vendor; "Query returned no rows" when no row has the id.
Vendor read_vendor(db::Connection& conn, const std::string& id);
// Inserts a vendor and answers it as built in memory.
Vendor insert_vendor(db::Connection& conn, const std::string& name, const std::string& vendor_type,
                     const VendorFields& optional_fields);
// Changes the given fields and stamps modified_date; "No fields to update" when none is given.
void update_vendor_fields(db::Connection& conn, const std::string& id, const VendorFields& fields);
// Deletes by id; tasks keep their rows with the link cleared.
void delete_vendor_row(db::Connection& conn, const std::string& id);

// get_vendors, get_vendor, create_vendor, update_vendor, delete_vendor.
void register_vendors_commands(CommandRegistry& registry);

}  // namespace nubo
