/*
 * Stores the tag defaults of a project in a single table row and turns the page's JSON into the
 * same seven-value record. Reading builds its SELECT and its row reader from one table
 * description, while writing goes through a hand-written upsert whose parameters are bound by
 * position. The decoder hands each JSON field to a switch by its position in the field list. The
 * field list, the switch, the upsert and its bind call therefore have to change together when a
 * field is added or moved.
 */
#include "commands/project_metadata/project_metadata.hpp"

#include <array>

#include "core/clock.hpp"
#include "core/json_record.hpp"

namespace nubo::project_metadata {

namespace {

// The position of a name here is the case number in decode_project_metadata: "year" is at index 1,
// so case 1 must read the year. Reordering this list alone would put values into the wrong
// members.
constexpr std::array<RecordField, 7> kFields = {
    RecordField{"album"},     RecordField{"year"},  RecordField{"genre"},    RecordField{"composer"},
    RecordField{"publisher"}, RecordField{"label"}, RecordField{"copyright"}};
const RecordLayout kLayout{"ProjectMetadata", kFields};

constexpr db::Field<ProjectMetadata> kTableFields[] = {
    {"album", &ProjectMetadata::album},         {"year", &ProjectMetadata::year},
    {"genre", &ProjectMetadata::genre},         {"composer", &ProjectMetadata::composer},
    {"publisher", &ProjectMetadata::publisher}, {"label", &ProjectMetadata::label},
    {"copyright", &ProjectMetadata::copyright},
};

// On a conflict `excluded` is the row that could not be inserted, so each default takes the new
// value even when that is NULL. Nothing is merged with the old row.
constexpr std::string_view kUpsert =
    "INSERT INTO project_metadata (project_id, album, year, genre, composer, publisher, label, copyright, "
    "modified_date)\n"
    "         VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)\n"
    "         ON CONFLICT(project_id) DO UPDATE SET\n"
    "           album=excluded.album, year=excluded.year, genre=excluded.genre,\n"
    "           composer=excluded.composer, publisher=excluded.publisher,\n"
    "           label=excluded.label, copyright=excluded.copyright,\n"
    "           modified_date=excluded.modified_date";

}  // namespace

constexpr db::RecordTable<ProjectMetadata> kProjectMetadataTable{"project_metadata", kTableFields};

ProjectMetadata get_project_metadata(db::Connection& conn, const std::string& project_id) {
  auto statement = conn.prepare(db::select_sql(kProjectMetadataTable) + " WHERE project_id = ?1");
  statement.bind(1, project_id);
  // No row is a normal result, not an error: the braces give a record whose seven optionals are
  // all empty.
  if (!statement.step()) return {};
  return db::read_record(statement, kProjectMetadataTable);
}

void set_project_metadata(db::Connection& conn, const std::string& project_id, const ProjectMetadata& metadata) {
  const std::string now = now_rfc3339();
  auto statement = conn.prepare(kUpsert);
  // Binds ?1 to ?9 in the column order of kUpsert: the id first, the seven defaults, then the time
  // as ?9.
  statement.bind_all(project_id, metadata.album, metadata.year, metadata.genre, metadata.composer,
                     metadata.publisher, metadata.label, metadata.copyright, now);
  statement.run();
}

ProjectMetadata decode_project_metadata(const Json& value) {
  ProjectMetadata metadata;
  // A field for which this callback is not run keeps the empty optional it started with.
  decode_record(value, kLayout, [&](std::size_t position, const Json& field) {
    switch (position) {
      case 0: metadata.album = read_optional_string(field); break;
      case 1: metadata.year = read_optional_i32(field); break;
      case 2: metadata.genre = read_optional_string(field); break;
      case 3: metadata.composer = read_optional_string(field); break;
      case 4: metadata.publisher = read_optional_string(field); break;
      case 5: metadata.label = read_optional_string(field); break;
      case 6: metadata.copyright = read_optional_string(field); break;
    }
  });
  return metadata;
}

}  // namespace nubo::project_metadata
