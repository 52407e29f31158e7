#pragma once
// Releases: a project's named selection of tracks in a fixed order with the
// output formats an export converts them into.

#include <optional>
#include <string>
#include <vector>

#include "commands/releases/release_format_input.hpp"
#include "commands/releases/release_records.hpp"
#include "contract/command.hpp"
#include "database/sqlite.hpp"

namespace nubo::releases {

// The project's releases, starred first, then oldest first.
std::vector<Release> get_releases(db::Connection& conn, const std::string& project_id);

// The release with its tracks in release order and its formats.
ReleaseDetail get_release_detail(db::Connection& conn, const std::string& release_id);

// Writes the release with its tracks and formats in one transaction.
Release create_release(db::Connection& conn, const std::string& project_id, const std::string& name,
                       const std::optional<std::string>& version_label,
                       const std::optional<std::string>& notes, const std::vector<std::string>& track_ids,
                       const std::vector<ReleaseFormatInput>& formats);

// Sets the given fields and modified_date; empty label or notes become NULL.
void update_release(db::Connection& conn, const std::string& id, const std::optional<std::string>& name,
                    const std::optional<std::string>& version_label, const std::optional<std::string>& notes);

// Replaces the release's track list, in one transaction.
void set_release_tracks(db::Connection& conn, const std::string& release_id,
                        const std::vector<std::string>& track_ids);

// Replaces the release's format list, in one transaction.
void set_release_formats(db::Connection& conn, const std::string& release_id,
                         const std::vector<ReleaseFormatInput>& formats);

// Deletes the release; its track and format rows go by cascade.
void delete_release(db::Connection& conn, const std::string& id);

// Sets the starred flag to the given value.
void toggle_release_starred(db::Connection& conn, const std::string& id, bool starred);

// Adds the eight release commands to the table.
void register_releases_commands(CommandRegistry& registry);

}  // namespace nubo::releases
