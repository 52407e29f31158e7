#pragma once
// The contact commands of the address book.

#include <string>
#include <vector>

#include "commands/contacts/contact_record.hpp"
#include "contract/command.hpp"

namespace nubo {

// Every contact, by name in byte order.
std::vector<Contact> list_contacts(db::Connection& conn);
// One contact; "Query returned no rows" when no row has the id.
Contact read_contact(db::Connection& conn, const std::string& id);
// Inserts a contact, its optional fields taken from `optional_fields`, and
// answers it as built in memory.
Contact insert_contact(db::Connection& conn, const std::string& name, const std::string& contact_type,
                       const Contact& optional_fields);
// Changes the given fields and stamps modified_date; "No fields to update" when none is given.
void update_contact_fields(db::Connection& conn, const std::string& id, db::Changes<Contact> changes);
// Deletes by id; tasks keep their rows with the link cleared.
void delete_contact_row(db::Connection& conn, const std::string& id);

// get_contacts, get_contact, create_contact, update_contact, delete_contact.
void register_contacts_commands(CommandRegistry& registry);

}  // namespace nubo
