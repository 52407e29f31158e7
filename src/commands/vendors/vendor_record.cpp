#include "commands/vendors/vendor_record.hpp"

#include "core/json_optional.hpp"

namespace nubo {

Vendor vendor_from_row(const db::Statement& row) {
  Vendor vendor;
  vendor.id = row.text(0);
  vendor.name = row.text(1);
  vendor.vendor_type = row.text(2);
  vendor.contact_info = row.optional_text(3);
  vendor.services = row.optional_text(4);
  vendor.notes = row.optional_text(5);
  vendor.website = row.optional_text(6);
  vendor.created_date = row.text(7);
  vendor.modified_date = row.text(8);
  vendor.created_by = row.text(9);
  vendor.modified_by = row.text(10);
  return vendor;
}

Json vendor_to_json(const Vendor& vendor) {
  Json json = Json::object();
  json["id"] = vendor.id;
  json["name"] = vendor.name;
  json["vendor_type"] = vendor.vendor_type;
  json["contact_info"] = json_or_null(vendor.contact_info);
  json["services"] = json_or_null(vendor.services);
  json["notes"] = json_or_null(vendor.notes);
  json["website"] = json_or_null(vendor.website);
  json["created_date"] = vendor.created_date;
  json["modified_date"] = vendor.modified_date;
  json["created_by"] = vendor.created_by;
  json["modified_by"] = vendor.modified_by;
  return json;
}

}  // namespace nubo
