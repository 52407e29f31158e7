#include "commands/contacts/contact_record.hpp"

#include "core/json_optional.hpp"

namespace nubo {

Contact contact_from_row(const db::Statement& row) {
  Contact contact;
  contact.id = row.text(0);
  contact.name = row.text(1);
  contact.contact_type = row.text(2);
  contact.email = row.optional_text(3);
  contact.phone = row.optional_text(4);
  contact.address = row.optional_text(5);
  contact.notes = row.optional_text(6);
  contact.communication_history = row.optional_text(7);
  contact.contracts = row.optional_text(8);
  contact.payment_history = row.optional_text(9);
  contact.created_date = row.text(10);
  contact.modified_date = row.text(11);
  contact.created_by = row.text(12);
  contact.modified_by = row.text(13);
  return contact;
}

Json contact_to_json(const Contact& contact) {
  Json json = Json::object();
  json["id"] = contact.id;
  json["name"] = contact.name;
  json["contact_type"] = contact.contact_type;
  json["email"] = json_or_null(contact.email);
  json["phone"] = json_or_null(contact.phone);
  json["address"] = json_or_null(contact.address);
  json["notes"] = json_or_null(contact.notes);
  json["communication_history"] = json_or_null(contact.communication_history);
  json["contracts"] = json_or_null(contact.contracts);
  json["payment_history"] = json_or_null(contact.payment_history);
  json["created_date"] = contact.created_date;
  json["modified_date"] = contact.modified_date;
  json["created_by"] = contact.created_by;
  json["modified_by"] = contact.modified_by;
  return json;
}

}  // namespace nubo
