#pragma once
// The vendor commands of the address book.

#include <string>
#include <vector>

#include "commands/vendors/vendor_record.hpp"
#include "contract/command.hpp"

namespace nubo {

// Every vendor, by name in byte order.
std::vector<Vendor> list_vendors(db::Connection& conn);
// One vendor; "Query returned no rows" when no row has the id.
Vendor read_vendor(db::Connection& conn, const std::string& id);
// Inserts a vendor, its optional fields taken from `optional_fields`, and
// answers it as built in memory.
Vendor insert_vendor(db::Connection& conn, const std::string& name, const std::string& vendor_type,
                     const Vendor& optional_fields);
// Changes the given fields and stamps modified_date; "No fields to update" when none is given.
void update_vendor_fields(db::Connection& conn, const std::string& id, db::Changes<Vendor> changes);
// Deletes by id; tasks keep their rows with the link cleared.
void delete_vendor_row(db::Connection& conn, const std::string& id);

// get_vendors, get_vendor, create_vendor, update_vendor, delete_vendor.
void register_vendors_commands(CommandRegistry& registry);

}  // namespace nubo
