/*
 * Fills the library with project rows through its database object, answers test queries by SQL,
 * and renders short audio files by running ffmpeg.
 */
#include "support/tracks_fixture.hpp"

#include "core/process.hpp"

namespace nubo::testing {

namespace fs = std::filesystem;

std::string TrackLibraryTest::add_project(const std::string& name) {
  // Shared by the whole test process, so no id is handed out twice.
  static int counter = 0;
  const std::string id = "project-" + std::to_string(++counter);
  const fs::path folder = library_ / "projects" / id;
  fs::create_directories(folder);
  library_db_.add_single_project(id, name, folder.string());
  return id;
}

fs::path TrackLibraryTest::project_folder(const std::string& project_id) {
  // The id must name a stored project, because the result is dereferenced.
  return *scalar("SELECT folder_path FROM projects WHERE id = '" + project_id + "'");
}

std::int64_t TrackLibraryTest::sql_count(const std::string& query) { return library_db_.count(query); }

void make_tone(const fs::path& path, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path.string());
  const ProcessResult result = run_process("ffmpeg", args);
  // A failed assertion leaves only this function; the calling test runs on.
  ASSERT_TRUE(result.succeeded()) << result.standard_error;
}

}  // namespace nubo::testing
