/*
 * Keeps the contacts table and offers it to the page as commands. Handlers that take arguments
 * read them first, then do their SQL inside a callback that receives the open database handle.
 * Rows become JSON through the contact field table. Create and update share one helper for the
 * optional fields, but create takes a whole record from the change set while update writes just
 * the given fields. The two reading commands go through read_database on Lane::Beside, the three
 * writing ones through with_database.
 */
#include "commands/contacts/contact_commands.hpp"

#include "core/clock.hpp"

namespace nubo {

namespace {

// The optional fields in the order the command table gives their keys.
void read_contact_fields(const Args& args, db::Changes<Contact>& fields) {
  // Neither caller reads communication_history, contracts or payment_history either, so these
  // commands can't give those columns a value.
  fields.give(&Contact::email, args.optional_text("email"));
  fields.give(&Contact::phone, args.optional_text("phone"));
  fields.give(&Contact::address, args.optional_text("address"));
  fields.give(&Contact::notes, args.optional_text("notes"));
}

}  // namespace

std::vector<Contact> list_contacts(db::Connection& conn) {
  return db::select_records(conn, kContactTable, "ORDER BY name");
}

Contact read_contact(db::Connection& conn, const std::string& id) {
  return db::select_record(conn, kContactTable, "WHERE id = ?1", id);
}

Contact insert_contact(db::Connection& conn, const std::string& name, const std::string& contact_type,
                       const Contact& optional_fields) {
  // Name and type are laid over the copy last, so the two arguments win over whatever
  // optional_fields holds there.
  Contact contact = optional_fields;
  db::stamp_created(contact, now_rfc3339());
  contact.name = name;
  contact.contact_type = contact_type;
  db::insert_record(conn, kContactTable, contact);
  return contact;
}

void update_contact_fields(db::Connection& conn, const std::string& id, db::Changes<Contact> changes) {
  // Refused before the update is stamped, so a request that carries only an id doesn't move the
  // contact's modification date.
  if (changes.empty()) throw CommandError("No fields to update");
  db::update_stamped(conn, id, std::move(changes), now_rfc3339());
}

void delete_contact_row(db::Connection& conn, const std::string& id) { db::delete_record(conn, kContactTable, id); }

void register_contacts_commands(CommandRegistry& registry) {
  registry.add({"get_contacts", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return read_database(call.state, [](db::DatabaseHandle& h) {
                    return db::records_json(list_contacts(h.conn), kContactTable);
                  });
                }, Lane::Beside});
  registry.add({"get_contact", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  // The callback borrows id from this frame, so it must have run before the
                  // handler returns; the same holds for the callbacks below.
                  return read_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::record_json(read_contact(h.conn, id), kContactTable);
                  });
                }, Lane::Beside});
  registry.add({"create_contact",
                {"name", "contactType", "email", "phone", "address", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  // These two fill plain strings in Contact while the other four fill optionals,
                  // so they are passed on separately and not through the change set.
                  const std::string name = call.args.text("name");
                  const std::string contact_type = call.args.text("contactType");
                  db::Changes<Contact> fields(kContactTable);
                  read_contact_fields(call.args, fields);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::record_json(insert_contact(h.conn, name, contact_type, fields.values()), kContactTable);
                  });
                }});
  registry.add({"update_contact",
                {"id", "name", "contactType", "email", "phone", "address", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  db::Changes<Contact> fields(kContactTable);
                  // On update name and type are optional too, so they join the change set, ahead
                  // of the shared fields to keep the order of the key list above.
                  fields.give(&Contact::name, call.args.optional_text("name"));
                  fields.give(&Contact::contact_type, call.args.optional_text("contactType"));
                  read_contact_fields(call.args, fields);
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
