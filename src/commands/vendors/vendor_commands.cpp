/*
 * Each page command here becomes a call on the vendors record table. A handler reads its arguments
 * first, then enters the database through read_database or with_database and builds its reply
 * there. The two reading commands run in the Beside lane and use a lent connection when there is
 * one; the three writing commands hold the database slot until their body ends. Optional fields
 * travel from read_vendor_fields as db::Changes, which an insert takes as a whole Vendor and an
 * update takes as the set of changes.
 */
#include "commands/vendors/vendor_commands.hpp"

#include "core/clock.hpp"

namespace nubo {

namespace {

// The optional fields in the order the command table gives their keys;
// update_vendor reads the name and the type first.
db::Changes<Vendor> read_vendor_fields(const Args& args, bool with_name_and_type) {
  // create_vendor passes false because it reads the name and the type itself and hands them to
  // insert_vendor separately.
  db::Changes<Vendor> fields(kVendorTable);
  if (with_name_and_type) {
    fields.give(&Vendor::name, args.optional_text("name"));
    fields.give(&Vendor::vendor_type, args.optional_text("vendorType"));
  }
  fields.give(&Vendor::contact_info, args.optional_text("contactInfo"));
  fields.give(&Vendor::services, args.optional_text("services"));
  fields.give(&Vendor::notes, args.optional_text("notes"));
  fields.give(&Vendor::website, args.optional_text("website"));
  return fields;
}

}  // namespace

std::vector<Vendor> list_vendors(db::Connection& conn) {
  // Vendors with equal names come in no promised order, since the clause has no second sort key.
  return db::select_records(conn, kVendorTable, "ORDER BY name");
}

Vendor read_vendor(db::Connection& conn, const std::string& id) {
  return db::select_record(conn, kVendorTable, "WHERE id = ?1", id);
}

Vendor insert_vendor(db::Connection& conn, const std::string& name, const std::string& vendor_type,
                     const Vendor& optional_fields) {
  // The copy comes first, so that the stamps, the name and the type written after it win over
  // whatever optional_fields holds in those members.
  Vendor vendor = optional_fields;
  db::stamp_created(vendor, now_rfc3339());
  vendor.name = name;
  vendor.vendor_type = vendor_type;
  db::insert_record(conn, kVendorTable, vendor);
  return vendor;
}

void update_vendor_fields(db::Connection& conn, const std::string& id, db::Changes<Vendor> changes) {
  // Refused before the table is touched, so a call that gives nothing but an id does not move
  // modified_date.
  if (changes.empty()) throw CommandError("No fields to update");
  db::update_stamped(conn, id, std::move(changes), now_rfc3339());
}

void delete_vendor_row(db::Connection& conn, const std::string& id) { db::delete_record(conn, kVendorTable, id); }

void register_vendors_commands(CommandRegistry& registry) {
  // A read in this lane waits for the short ordered calls sent before it, so get_vendors sent
  // right after create_vendor sees that call's outcome.
  registry.add({"get_vendors", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return read_database(call.state, [](db::DatabaseHandle& h) {
                    return db::records_json(list_vendors(h.conn), kVendorTable);
                  });
                }, Lane::Beside});
  registry.add({"get_vendor", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  // Capturing by reference holds because the body runs before read_database
                  // returns, while id is still alive.
                  return read_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::record_json(read_vendor(h.conn, id), kVendorTable);
                  });
                }, Lane::Beside});
  registry.add({"create_vendor",
                {"name", "vendorType", "contactInfo", "services", "notes", "website"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string name = call.args.text("name");
                  const std::string vendor_type = call.args.text("vendorType");
                  const db::Changes<Vendor> fields = read_vendor_fields(call.args, false);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    // values() supplies a whole Vendor, whose name and type do not matter here
                    // because insert_vendor overwrites both.
                    return db::record_json(insert_vendor(h.conn, name, vendor_type, fields.values()), kVendorTable);
                  });
                }});
  registry.add({"update_vendor",
                {"id", "name", "vendorType", "contactInfo", "services", "notes", "website"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  const db::Changes<Vendor> fields = read_vendor_fields(call.args, true);
                  // The changes are passed by value, so update_vendor_fields moves from its own
                  // copy and the const original stays whole.
                  with_database(call.state, [&](db::DatabaseHandle& h) { update_vendor_fields(h.conn, id, fields); });
                  return Json();
                }});
  registry.add({"delete_vendor", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  with_database(call.state, [&](db::DatabaseHandle& h) { delete_vendor_row(h.conn, id); });
                  return Json();
                }});
}

}  // namespace nubo
