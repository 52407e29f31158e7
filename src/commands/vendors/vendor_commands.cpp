#include "commands/vendors/vendor_commands.hpp"

#include "core/clock.hpp"
#include "core/ids.hpp"
#include "database/set_list.hpp"

namespace nubo {

namespace {

constexpr const char* kAuthor = "nubo";

constexpr const char* kListSql =
    "SELECT id, name, vendor_type, contact_info, services, notes, website, \n"
    "         created_date, modified_date, created_by, modified_by\n"
    "         FROM vendors ORDER BY name";

constexpr const char* kReadSql =
    "SELECT id, name, vendor_type, contact_info, services, notes, website,\n"
    "         created_date, modified_date, created_by, modified_by\n"
    "         FROM vendors WHERE id = ?1";

constexpr const char* kInsertSql =
    "INSERT INTO vendors (id, name, vendor_type, contact_info, services, notes, website, created_date, "
    "modified_date)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)";

Json vendors_to_json(const std::vector<Vendor>& vendors) {
  Json list = Json::array();
  for (const Vendor& vendor : vendors) list.push_back(vendor_to_json(vendor));
  return list;
}

VendorFields read_vendor_fields(const Args& args, bool with_name_and_type) {
  VendorFields fields;
  if (with_name_and_type) {
    fields.name = args.optional_text("name");
    fields.vendor_type = args.optional_text("vendorType");
  }
  fields.contact_info = args.optional_text("contactInfo");
  fields.services = args.optional_text("services");
  fields.notes = args.optional_text("notes");
  fields.website = args.optional_text("website");
  return fields;
}

}  // namespace

std::vector<Vendor> list_vendors(db::Connection& conn) {
  db::Statement statement = conn.prepare(kListSql);
  std::vector<Vendor> vendors;
  while (statement.step()) vendors.push_back(vendor_from_row(statement));
  return vendors;
}

Vendor read_vendor(db::Connection& conn, const std::string& id) {
  db::Statement statement = conn.prepare(kReadSql);
  statement.bind(1, id);
  if (!statement.step()) throw db::no_rows_error();
  return vendor_from_row(statement);
}

Vendor insert_vendor(db::Connection& conn, const std::string& name, const std::string& vendor_type,
                     const VendorFields& optional_fields) {
  Vendor vendor;
  vendor.id = new_id();
  const std::string now = now_rfc3339();
  conn.prepare(kInsertSql)
      .bind_all(vendor.id, name, vendor_type, optional_fields.contact_info, optional_fields.services,
                optional_fields.notes, optional_fields.website, now)
      .run();
  vendor.name = name;
  vendor.vendor_type = vendor_type;
  vendor.contact_info = optional_fields.contact_info;
  vendor.services = optional_fields.services;
  vendor.notes = optional_fields.notes;
  vendor.website = optional_fields.website;
  vendor.created_date = now;
  vendor.modified_date = now;
  vendor.created_by = kAuthor;
  vendor.modified_by = kAuthor;
  return vendor;
}

void update_vendor_fields(db::Connection& conn, const std::string& id, const VendorFields& fields) {
  const std::string now = now_rfc3339();
  db::SetList set;
  set.add_if_given("name = ?", fields.name);
  set.add_if_given("vendor_type = ?", fields.vendor_type);
  set.add_if_given("contact_info = ?", fields.contact_info);
  set.add_if_given("services = ?", fields.services);
  set.add_if_given("notes = ?", fields.notes);
  set.add_if_given("website = ?", fields.website);
  if (set.empty()) throw CommandError("No fields to update");
  set.add("modified_date = ?", now);
  set.run(conn, "UPDATE vendors SET {} WHERE id = ?", id);
}

void delete_vendor_row(db::Connection& conn, const std::string& id) {
  conn.prepare("DELETE FROM vendors WHERE id = ?1").bind(1, id).run();
}

void register_vendors_commands(CommandRegistry& registry) {
  registry.add({"get_vendors", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return with_database(call.state, [](db::DatabaseHandle& h) {
                    return vendors_to_json(list_vendors(h.conn));
                  });
                }});
  registry.add({"get_vendor", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return vendor_to_json(read_vendor(h.conn, id));
                  });
                }});
  registry.add({"create_vendor",
                {"name", "vendorType", "contactInfo", "services", "notes", "website"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string name = call.args.text("name");
                  const std::string vendor_type = call.args.text("vendorType");
                  const VendorFields fields = read_vendor_fields(call.args, false);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return vendor_to_json(insert_vendor(h.conn, name, vendor_type, fields));
                  });
                }});
  registry.add({"update_vendor",
                {"id", "name", "vendorType", "contactInfo", "services", "notes", "website"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  const VendorFields fields = read_vendor_fields(call.args, true);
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
