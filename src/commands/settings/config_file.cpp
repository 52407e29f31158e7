/*
 * Loads, checks and stores the application's configuration as a JSON file. Public functions find
 * the path first, then take one mutex and hand over to helpers ending in _at, which do the file
 * work and expect the lock to be held. Reading goes from bytes through a UTF-8 check and a strict
 * parse to a record; writing goes the other way and ends by replacing the file. The two update
 * functions hold the lock across read, change and write, which keeps concurrent changes from
 * overwriting each other.
 */
#include "commands/settings/config_file.hpp"

#include <mutex>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/json_record.hpp"
#include "core/replace_file.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/utf8.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

// The FFmpeg installer writes the file from a worker thread while commands
// read and write it on the event loop.
std::mutex& config_mutex() {
  // A local static is built on first use, and C++ makes that thread-safe. The mutex is not
  // recursive: code that holds it, including a change callback, must not call the public read,
  // write or update functions, or it would lock twice.
  static std::mutex mutex;
  return mutex;
}

// Entries are read in the order they stand; an over-long array names the struct.
constexpr RecordField kConfigFields[] = {
    {"library_path", true}, {"database_path", true}, {"ffmpeg_path"}, {"setup_complete", true}};
constexpr RecordLayout kConfigLayout{"AppConfig", kConfigFields, KeyOrder::AsWritten, true};

// The index is the entry's position in kConfigFields, so a field moved or added there needs its
// case changed here too.
void read_config_field(std::size_t index, const Json& value, AppConfig& config) {
  switch (index) {
    case 0: config.library_path = read_string(value); break;
    case 1: config.database_path = read_string(value); break;
    case 2: config.ffmpeg_path = read_optional_string(value); break;
    case 3: config.setup_complete = read_bool(value); break;
  }
}

// Parses strictly: no byte-order mark, no repeated key, nothing but white
// space after the value.
Json parse_strict(const std::string& text) {
  // The JSON library skips a leading byte-order mark silently, so it has to be refused before
  // parsing.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
    throw JsonReadError("expected value at line 1 column 1 (byte-order mark)");
  }
  if (const std::string fault = json_depth_fault(text); !fault.empty()) throw JsonReadError(fault);
  // One set of seen keys per object that is still open, innermost last. In {"a":{"x":1},"x":2} the
  // inner set is dropped at its closing brace, so the second x is accepted; {"x":1,"x":2} throws.
  // Without this the parser would accept the repetition.
  std::vector<std::unordered_set<std::string>> keys_per_object;
  const Json::parser_callback_t refuse_repeated_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      keys_per_object.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      keys_per_object.pop_back();
    } else if (event == Json::parse_event_t::key) {
      const std::string& key = parsed.get_ref<const std::string&>();
      if (!keys_per_object.back().insert(key).second) throw JsonReadError("duplicate field `" + key + "`");
    }
    // Returning false would make the parser discard the value.
    return true;
  };
  return Json::parse(text, refuse_repeated_keys);
}

// Broken reading rules and the library's own syntax errors are separate exception types; both
// leave here under the same context.
AppConfig parse_config_text(const std::string& text) {
  try {
    return read_app_config(parse_strict(text));
  } catch (const JsonReadError& error) {
    throw LayeredError("Failed to parse config file", error.what());
  } catch (const Json::exception& error) {
    throw LayeredError("Failed to parse config file", error.what());
  }
}

AppConfig read_config_at(const fs::path& path) {
  std::string text;
  try {
    text = read_whole_file(path);
  } catch (const CommandError& error) {
    throw LayeredError("Failed to read config file", error.what());
  }
  // Checked ahead of the parse, so bad bytes are reported as a read failure and not as a JSON
  // syntax error.
  if (const std::string fault = utf8_error(text); !fault.empty()) {
    throw LayeredError("Failed to read config file", "stream did not contain valid UTF-8: " + fault);
  }
  return parse_config_text(text);
}

void write_config_at(const AppConfig& config, const fs::path& path) {
  std::string text;
  try {
    // Serialized before the disk is touched: dump throws on text that is not valid UTF-8, and the
    // stored file then stays as it was. The argument 2 indents the output.
    text = app_config_to_json(config).dump(2);
  } catch (const Json::exception& error) {
    throw LayeredError("Failed to serialize config", error.what());
  }
  std::error_code error;
  // A folder that already exists is not an error here.
  fs::create_directories(path.parent_path(), error);
  if (error) throw LayeredError("Failed to create config directory", os_error_text(error));
  try {
    replace_file_contents(path, text);
  } catch (const CommandError& failure) {
    throw LayeredError("Failed to write config file", failure.what());
  }
}

// Any failure to look the entry up counts as absent.
bool config_file_present(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

fs::path documents_folder() {
  try {
    return documents_dir();
  } catch (const CommandError& error) {
    throw CommandError(std::string("Failed to get documents dir: ") + error.what());
  }
}

// Call with the lock held.
AppConfig load_or_defaults_at(const fs::path& path) {
  // The Documents folder is looked up only when there is no file, so a failed lookup cannot stop a
  // stored configuration from loading.
  if (!config_file_present(path)) return default_config_for(documents_folder());
  try {
    return read_config_at(path);
  } catch (const LayeredError& error) {
    throw CommandError(std::string("Failed to load config: ") + error.what());
  }
}

}  // namespace

fs::path config_file_path() {
  try {
    return app_data_dir() / "config.json";
  } catch (const CommandError& error) {
    throw CommandError(std::string("Failed to get app data dir: ") + error.what());
  }
}

AppConfig default_config_for(const fs::path& base) {
  const fs::path library = base / "Nubo";
  return AppConfig{path_text(library), path_text(library / ".nubo.db"), std::nullopt, false};
}

// The read error passes through with its own layers; load_config_or_defaults is the variant that
// turns it into a CommandError and copes with a missing file.
AppConfig read_config_file() {
  const fs::path path = config_file_path();
  std::lock_guard lock(config_mutex());
  return read_config_at(path);
}

void write_config_file(const AppConfig& config) {
  const fs::path path = config_file_path();
  std::lock_guard lock(config_mutex());
  write_config_at(config, path);
}

AppConfig update_config_file(const std::function<void(AppConfig&)>& change) {
  const fs::path path = config_file_path();
  std::lock_guard lock(config_mutex());
  AppConfig config = read_config_at(path);
  // If the callback throws, the write below is not reached and the file keeps its old content.
  change(config);
  write_config_at(config, path);
  return config;
}

AppConfig load_config_or_defaults() {
  const fs::path path = config_file_path();
  std::lock_guard lock(config_mutex());
  return load_or_defaults_at(path);
}

void update_or_create_config(const std::function<void(AppConfig&)>& change) {
  const fs::path path = config_file_path();
  std::lock_guard lock(config_mutex());
  AppConfig config = load_or_defaults_at(path);
  change(config);
  // Only the write is wrapped here, because load_or_defaults_at has already given its failures
  // their own wording.
  try {
    write_config_at(config, path);
  } catch (const LayeredError& error) {
    throw CommandError(std::string("Failed to save config: ") + error.what());
  }
}

Json app_config_to_json(const AppConfig& config) {
  Json json = Json::object();
  json["library_path"] = config.library_path;
  json["database_path"] = config.database_path;
  // A missing path is written as null, so the key is present in every saved file.
  json["ffmpeg_path"] = config.ffmpeg_path ? Json(*config.ffmpeg_path) : Json();
  json["setup_complete"] = config.setup_complete;
  return json;
}

AppConfig read_app_config(const Json& value) {
  AppConfig config;
  decode_record(value, kConfigLayout,
                [&](std::size_t index, const Json& field) { read_config_field(index, field, config); });
  return config;
}

}  // namespace nubo
