#pragma once
// "config.json" in the application data folder: where the library, its
// database and FFmpeg are, and whether first-run setup is done. Every read and
// write goes through one process-wide lock.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json_read.hpp"

namespace nubo {

struct AppConfig {
  std::string library_path;
  std::string database_path;
  std::optional<std::string> ffmpeg_path;
  bool setup_complete = false;
};

// app_data_dir() / "config.json"; CommandError "Failed to get app data dir: {}"
// when the folder cannot be named.
std::filesystem::path config_file_path();

// The defaults for a base folder (the Documents folder): "<base>/Nubo" and
// "<base>/Nubo/.nubo.db". Touches no file.
AppConfig default_config_for(const std::filesystem::path& base);

// The stored record. LayeredError "Failed to read config file" when the file
// cannot be read whole as UTF-8, "Failed to parse config file" when its text
// breaks a reading rule.
AppConfig read_config_file();

// Replaces the file whole, by a temporary file in the same folder renamed over
// it. LayeredError "Failed to serialize config", "Failed to create config
// directory" or "Failed to write config file".
void write_config_file(const AppConfig& config);

// Reads, applies `change` and writes back, all under the lock, so that no other
// writer's change is lost in between. Fails as read_config_file and
// write_config_file do; returns the record written.
AppConfig update_config_file(const std::function<void(AppConfig&)>& change);

// The stored record, or the defaults for the Documents folder when the file is
// absent (which stays absent). CommandError "Failed to get app data dir: {}",
// "Failed to get documents dir: {}", or "Failed to load config: {}" with the
// read error's context.
AppConfig load_config_or_defaults();

// Like update_config_file, but starting from load_config_or_defaults(), so it
// also creates the file. Fails as load_config_or_defaults does, or with
// "Failed to save config: {}" and the write error's context.
void update_or_create_config(const std::function<void(AppConfig&)>& change);

// The JSON object with the four keys in field order; null for no FFmpeg path.
Json app_config_to_json(const AppConfig& config);

// Reads a record strictly: an object (any key order, unknown keys ignored) or
// an array of the four values in order. Throws JsonReadError with the cause.
AppConfig read_app_config(const Json& value);

}  // namespace nubo
