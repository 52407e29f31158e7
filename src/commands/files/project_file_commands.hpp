#pragma once
// The attachment commands: copy a file into a project's artwork folder, list
// the attachments, choose the cover, remove one, and find files gone from disk.

#include <optional>
#include <string>
#include <vector>

#include "commands/projects/project_records.hpp"
#include "contract/command.hpp"

namespace nubo {

// The last component of `path` (trailing "/" and "." ignored); empty for ".." or none.
std::string source_file_name(const std::string& path);

// The lower-cased text after the last "." of a file name; empty without one,
// or when the name's only dot is its first character.
std::string file_extension(const std::string& file_name);

// The MIME type for a lower-cased extension, "application/octet-stream" when unknown.
std::string mime_type_for_extension(const std::string& extension);

// The types a project's file may have, as the database admits them.
inline constexpr const char* kProjectFileTypes[] = {
    "audio_master", "audio_stem",    "audio_session", "audio_bounce", "audio_mix", "artwork_cover",
    "artwork_promo", "artwork_other", "artist_photo", "document",     "other"};

// Throws a text listing kProjectFileTypes unless `file_type` is one of them.
void require_known_file_type(const std::string& file_type);

// Copies `source_path` into the project's artwork folder and records it; it is
// the cover when asked for or when the project has no artwork yet. A type the
// database would refuse is refused before anything is copied.
ProjectFile add_project_file(db::Connection& conn, const std::string& project_id, const std::string& source_path,
                             const std::string& file_type, const std::optional<std::string>& notes,
                             bool set_as_cover);

// The project's own attachments, by file type and then creation time.
std::vector<ProjectFile> get_project_files(db::Connection& conn, const std::string& project_id);

// Names the file as the project's cover, unchecked.
void set_project_cover(db::Connection& conn, const std::string& project_id, const std::string& file_id);

// Clears the cover when it is this file, deletes the row, then the file on disk.
void remove_project_file(db::Connection& conn, const std::string& file_id, const std::string& project_id);

// The project's attachments and track masters whose paths lead to nothing.
std::vector<MissingFile> verify_project_files(db::Connection& conn, const std::string& project_id);

// Adds get_project_files, add_project_file, set_project_cover,
// remove_project_file and verify_project_files.
void register_files_commands(CommandRegistry& registry);

}  // namespace nubo
