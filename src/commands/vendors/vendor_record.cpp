/*
 * Pairs each column name of the vendors table with the Vendor member that holds its value, for the
 * shared record functions to work from.
 */
#include "commands/vendors/vendor_record.hpp"

namespace nubo {

namespace {

constexpr db::Field<Vendor> kVendorFields[] = {
    {"id", &Vendor::id},
    {"name", &Vendor::name},
    {"vendor_type", &Vendor::vendor_type},
    {"contact_info", &Vendor::contact_info},
    {"services", &Vendor::services},
    {"notes", &Vendor::notes},
    {"website", &Vendor::website},
    {"created_date", &Vendor::created_date},
    {"modified_date", &Vendor::modified_date},
    {"created_by", &Vendor::created_by},
    {"modified_by", &Vendor::modified_by},
};

}  // namespace

// The extern declaration in the header gives this constant external linkage, which constexpr alone
// would not.
constexpr db::RecordTable<Vendor> kVendorTable{"vendors", kVendorFields};

}  // namespace nubo
