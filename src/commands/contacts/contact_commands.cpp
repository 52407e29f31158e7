#include "commands/contacts/contact_commands.hpp"

#include "core/clock.hpp"
#include "core/ids.hpp"
#include "database/set_list.hpp"

namespace nubo {

namespace {

constexpr const char* kAuthor = "nubo";

constexpr const char* kListSql =
    "SELECT id, name, contact_type, email, phone, address, notes, \n"
    "         communication_history, contracts, payment_history,\n"
    "         created_date, modified_date, created_by, modified_by\n"
    "         FROM contacts ORDER BY name";

constexpr const char* kReadSql =
    "SELECT id, name, contact_type, email, phone, address, notes,\n"
    "         communication_history, contracts, payment_history,\n"
    "         created_date, modified_date, created_by, modified_by\n"
    "         FROM contacts WHERE id = ?1";

constexpr const char* kInsertSql =
    "INSERT INTO contacts (id, name, contact_type, email, phone, address, notes, created_date, modified_date)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)";

Json contacts_to_json(const std::vector<Contact>& contacts) {
  Json list = Json::array();
  for (const Contact& contact : contacts) list.push_back(contact_to_json(contact));
  return list;
}

}  // namespace

std::vector<Contact> list_contacts(db::Connection& conn) {
  db::Statement statement = conn.prepare(kListSql);
  std::vector<Contact> contacts;
  while (statement.step()) contacts.push_back(contact_from_row(statement));
  return contacts;
}

Contact read_contact(db::Connection& conn, const std::string& id) {
  db::Statement statement = conn.prepare(kReadSql);
  statement.bind(1, id);
  if (!statement.step()) throw db::no_rows_error();
  return contact_from_row(statement);
}

Contact insert_contact(db::Connection& conn, const std::string& name, const std::string& contact_type,
                       const ContactFields& optional_fields) {
  Contact contact;
  contact.id = new_id();
  const std::string now = now_rfc3339();
  conn.prepare(kInsertSql)
      .bind_all(contact.id, name, contact_type, optional_fields.email, optional_fields.phone,
                optional_fields.address, optional_fields.notes, now)
      .run();
  contact.name = name;
  contact.contact_type = contact_type;
  contact.email = optional_fields.email;
  contact.phone = optional_fields.phone;
  contact.address = optional_fields.address;
  contact.notes = optional_fields.notes;
  contact.created_date = now;
  contact.modified_date = now;
  contact.created_by = kAuthor;
  contact.modified_by = kAuthor;
  return contact;
}

void update_contact_fields(db::Connection& conn, const std::string& id, const ContactFields& fields) {
  const std::string now = now_rfc3339();
  db::SetList set;
  set.add_if_given("name = ?", fields.name);
  set.add_if_given("contact_type = ?", fields.contact_type);
  set.add_if_given("email = ?", fields.email);
  set.add_if_given("phone = ?", fields.phone);
  set.add_if_given("address = ?", fields.address);
  set.add_if_given("notes = ?", fields.notes);
  if (set.empty()) throw CommandError("No fields to update");
  set.add("modified_date = ?", now);
  set.run(conn, "UPDATE contacts SET {} WHERE id = ?", id);
}

void delete_contact_row(db::Connection& conn, const std::string& id) {
  conn.prepare("DELETE FROM contacts WHERE id = ?1").bind(1, id).run();
}

void register_contacts_commands(CommandRegistry& registry) {
  registry.add({"get_contacts", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return with_database(call.state, [](db::DatabaseHandle& h) {
                    return contacts_to_json(list_contacts(h.conn));
                  });
                }});
  registry.add({"get_contact", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return contact_to_json(read_contact(h.conn, id));
                  });
                }});
  registry.add({"create_contact",
                {"name", "contactType", "email", "phone", "address", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string name = call.args.text("name");
                  const std::string contact_type = call.args.text("contactType");
                  ContactFields fields;
                  fields.email = call.args.optional_text("email");
                  fields.phone = call.args.optional_text("phone");
                  fields.address = call.args.optional_text("address");
                  fields.notes = call.args.optional_text("notes");
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return contact_to_json(insert_contact(h.conn, name, contact_type, fields));
                  });
                }});
  registry.add({"update_contact",
                {"id", "name", "contactType", "email", "phone", "address", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  ContactFields fields;
                  fields.name = call.args.optional_text("name");
                  fields.contact_type = call.args.optional_text("contactType");
                  fields.email = call.args.optional_text("email");
                  fields.phone = call.args.optional_text("phone");
                  fields.address = call.args.optional_text("address");
                  fields.notes = call.args.optional_text("notes");
                  with_database(call.state, [&](db::DatabaseHandle& h) { update_contact_fields(h.conn, id, fields); });
                  return Json();
                }});
  registry.add({"delete_contact", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  with_database(call.state, [&](db::DatabaseHandle& h) { delete_contact_row(h.conn, id); });
                  return Json();
                }});
}

}  // namespace nubo
