// The records' field tables against a real library: a column added by copying
// a row and forgetting to change its member, or a SELECT item that reads
// another column than its key names, would write a wrong value under a key.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/artists/artist_record.hpp"
#include "commands/contacts/contact_record.hpp"
#include "commands/jobs/jobs.hpp"
#include "commands/project_metadata/project_metadata.hpp"
#include "commands/projects/project_records.hpp"
#include "commands/releases/release_records.hpp"
#include "commands/tasks/task_record.hpp"
#include "commands/tracks/master_file.hpp"
#include "commands/tracks/track_record.hpp"
#include "commands/vendors/vendor_record.hpp"
#include "database/open_database.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

// Reduces the field tables of different record types to one plain form, so that a single loop can
// check them together. facts_of() does this for one table while the record type is still known,
// and every_table() collects the results under labels that name the table in a failure. One test
// needs nothing but these facts. The other prepares each SELECT on a newly opened library, because
// SQLite has to match it with the real schema to tell the column names.
struct TableFacts {
  std::string label;
  std::vector<std::string> names;
  std::string select;
  std::vector<std::string> repeated_members;
};

// Compares each field's member with those of the fields before it and notes the key of the later
// one. If the third field points at the first one's member, the third key is listed, which is
// usually the copied row.
template <class Record>
TableFacts facts_of(std::string label, const db::RecordTable<Record>& table) {
  TableFacts facts{std::move(label), {}, db::select_sql(table), {}};
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    facts.names.emplace_back(table.fields[i].name);
    for (std::size_t j = 0; j < i; ++j) {
      if (table.fields[j].member == table.fields[i].member) facts.repeated_members.emplace_back(table.fields[i].name);
    }
  }
  return facts;
}

// A table is checked only if it stands here, so a new record type needs its own entry.
std::vector<TableFacts> every_table() {
  return {
      facts_of("artists", kArtistTable),
      facts_of("contacts", kContactTable),
      facts_of("vendors", kVendorTable),
      facts_of("tasks", kTaskTable),
      facts_of("projects", kProjectTable),
      facts_of("releases", releases::kReleaseTable),
      facts_of("release tracks", releases::kReleaseTrackTable),
      facts_of("release formats", releases::kReleaseFormatTable),
      facts_of("jobs", jobs::kJobTable),
      facts_of("tracks", tracks::kTrackTable),
      facts_of("master files", tracks::kMasterFileInfoTable),
      facts_of("project metadata", project_metadata::kProjectMetadataTable),
  };
}

TEST(RecordTables, EveryKeyAndEveryMemberStandsOnce) {
  for (const TableFacts& table : every_table()) {
    const std::set<std::string> distinct(table.names.begin(), table.names.end());
    EXPECT_EQ(distinct.size(), table.names.size()) << table.label;
    // Comparing with an empty list, not testing for emptiness, makes a failure print the offending
    // keys.
    EXPECT_EQ(table.repeated_members, std::vector<std::string>()) << table.label;
  }
}

TEST(RecordTables, TheSelectGivesOneColumnPerFieldUnderItsKey) {
  testing::TempDir dir;
  db::DatabaseHandle library = db::open_database(dir.path() / "library.db");
  for (const TableFacts& table : every_table()) {
    // Preparing is enough: the column names are known without running the SELECT, so the library
    // needs no rows.
    db::Statement select = library.conn.prepare(table.select);
    // Has to stop the test on a mismatch, since the loop below uses one index for both sides. Past
    // the last column SQLite returns a null name, which cannot be made into a string.
    ASSERT_EQ(sqlite3_column_count(select.raw()), static_cast<int>(table.names.size())) << table.select;
    for (int i = 0; i < static_cast<int>(table.names.size()); ++i) {
      const std::string column = sqlite3_column_name(select.raw(), i);
      // An expression without a name of its own is named by its text.
      if (column.find('(') != std::string::npos) continue;
      EXPECT_EQ(column, table.names[static_cast<std::size_t>(i)]) << table.label << ", column " << i;
    }
  }
}

}  // namespace
}  // namespace nubo
