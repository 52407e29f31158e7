/*
 * Answers the page's path questions by working on the text of paths, without looking at whether
 * the files exist. Like the file operations, it finds a handler by name in a static table, and
 * run_path_operation turns argument errors into a CommandError. Results go back as strings or a
 * boolean; only "resolve" and "resolve_directory" draw on the process's surroundings, namely the
 * current folder and the base directories.
 */
#include <filesystem>
#include <functional>
#include <map>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "page_operations/plain_operations.hpp"

namespace nubo::page_operations {

namespace fs = std::filesystem;

namespace {

std::string text_arg(const Json& arguments, const char* key) { return RecordReader(arguments, "arguments").text(key); }

std::vector<std::string> parts_arg(const Json& arguments) {
  const auto paths = arguments.find("paths");
  if (paths == arguments.end() || !paths->is_array()) throw JsonReadError("missing field `paths`");
  std::vector<std::string> parts;
  for (const Json& part : *paths) parts.push_back(read_string(part));
  return parts;
}

// Nothing is normalized here: "a" and "../b" give "a/../b", and "a", "/c", "d" give "/c/d". An
// empty list gives an empty path.
fs::path joined(const std::vector<std::string>& parts) {
  fs::path path;
  for (const auto& part : parts) path /= part;  // an absolute part starts again, as a shell would
  return path;
}

// "a/b/" and "a/b" name the same folder.
fs::path without_trailing_separator(fs::path path) {
  // Stops at one character so that the root "/" survives.
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

fs::path base_directory(const std::string& name) {
  if (name == "home") return home_dir();
  if (name == "appData" || name == "appConfig") return app_data_dir();
  if (name == "appLocalData") return app_local_data_dir();
  if (name == "document") return documents_dir();
  throw CommandError("unknown base directory: " + name);
}

using Operation = std::function<Json(const Json&)>;

const std::map<std::string, Operation, std::less<>>& path_operation_table() {
  static const std::map<std::string, Operation, std::less<>> table = {
      {"join", [](const Json& a) { return Json(joined(parts_arg(a)).string()); }},
      {"resolve", [](const Json& a) {
         fs::path path = joined(parts_arg(a));
         // With no parts the path is empty and the result is the current folder; the slash this
         // join leaves at its end is stripped below.
         if (!path.is_absolute()) path = fs::current_path() / path;
         return Json(without_trailing_separator(path.lexically_normal()).string());
       }},
      {"normalize", [](const Json& a) {
         const fs::path path = fs::path(text_arg(a, "path")).lexically_normal();
         // Only empty input stays empty after normalizing; "a/.." already comes out as ".".
         return Json(path.empty() ? std::string(".") : without_trailing_separator(path).string());
       }},
      {"dirname", [](const Json& a) {
         const fs::path path = without_trailing_separator(text_arg(a, "path"));
         // The root and a bare name such as "a" are both refused, while "/a/" loses its slash
         // first and yields "/".
         if (!path.has_parent_path() || path == path.root_path()) {
           throw CommandError("path has no parent: " + path.string());
         }
         return Json(path.parent_path().string());
       }},
      {"basename", [](const Json& a) {
         std::string name = without_trailing_separator(text_arg(a, "path")).filename().string();
         const auto ext = a.find("ext");
         if (ext != a.end() && ext->is_string()) {
           const std::string suffix = ext->get<std::string>();
           // The name must be longer than the suffix, so ".txt" with ext ".txt" stays whole, while
           // "b.txt" becomes "b".
           if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
             name.resize(name.size() - suffix.size());
           }
         }
         return Json(name);
       }},
      {"extname", [](const Json& a) {
         const fs::path path = text_arg(a, "path");
         const std::string extension = path.extension().string();
         // A leading dot starts no extension, so ".profile" is refused; "a.tar.gz" gives "gz", its
         // dot cut off.
         if (extension.empty()) throw CommandError("path has no extension: " + path.string());
         return Json(extension.substr(1));
       }},
      {"is_absolute", [](const Json& a) { return Json(fs::path(text_arg(a, "path")).is_absolute()); }},
      {"resolve_directory", [](const Json& a) {
         fs::path path = base_directory(text_arg(a, "directory"));
         const auto extra = a.find("path");
         // A missing or non-string "path" is no error: the base directory itself is returned.
         if (extra != a.end() && extra->is_string()) path /= extra->get<std::string>();
         return Json(path.string());
       }},
  };
  return table;
}

}  // namespace

std::optional<Json> run_path_operation(std::string_view operation, const Json& arguments) {
  const auto it = path_operation_table().find(operation);
  if (it == path_operation_table().end()) return std::nullopt;
  try {
    return it->second(arguments);
  } catch (const JsonReadError& error) {
    throw CommandError("invalid arguments for plugin:path|" + std::string(operation) + ": " + error.what());
  }
}

}  // namespace nubo::page_operations
