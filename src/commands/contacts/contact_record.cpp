/*
 * Ties the members of Contact to their column names in one list, which the shared record code uses
 * to read, write and send contacts.
 */
#include "commands/contacts/contact_record.hpp"

namespace nubo {

namespace {

// A new member needs an entry here, or it is neither loaded nor stored.
constexpr db::Field<Contact> kContactFields[] = {
    {"id", &Contact::id},
    {"name", &Contact::name},
    {"contact_type", &Contact::contact_type},
    {"email", &Contact::email},
    {"phone", &Contact::phone},
    {"address", &Contact::address},
    {"notes", &Contact::notes},
    {"communication_history", &Contact::communication_history},
    {"contracts", &Contact::contracts},
    {"payment_history", &Contact::payment_history},
    {"created_date", &Contact::created_date},
    {"modified_date", &Contact::modified_date},
    {"created_by", &Contact::created_by},
    {"modified_by", &Contact::modified_by},
};

}  // namespace

// The header's extern declaration gives this constant external linkage.
constexpr db::RecordTable<Contact> kContactTable{"contacts", kContactFields};

}  // namespace nubo
