#pragma once
// The files Nubo keeps for itself: the open library's database and the files
// SQLite keeps beside it, the settings file and the backups. No write the page
// asks for may land on one, however the path is spelled, since the library
// would be lost with it (a CSV over the database, a made-up journal beside it).

#include <filesystem>
#include <optional>
#include <string>

namespace nubo {

// Remembers the database of the library now open. Safe from any thread.
void note_open_library_database(const std::filesystem::path& database);

// Why `path` may not be written, replaced or removed at the page's request,
// as the cause of a refusal ("it is the open library's database, which only
// Nubo itself may change; choose another file"); none for any other path.
std::optional<std::string> own_file_problem(const std::filesystem::path& path);

// The same for a folder removed with all it holds: one of the files below it counts too.
std::optional<std::string> own_file_within_problem(const std::filesystem::path& folder);

}  // namespace nubo
