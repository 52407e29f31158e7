/*
 * Carries out the page's file-system operations: a name is looked up in one static table, and the
 * handler found there reads its JSON arguments, checks the path and then does the work. Handlers
 * take their paths from scoped_path, scoped_target or scoped_removal, so the scope check comes
 * before a handler's own access to the disk. Failures of the system calls leave as a CommandError
 * naming the action and the path, while malformed arguments travel as JsonReadError until
 * run_fs_operation converts them. Nothing is kept between calls but the table, built on first use.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "context/permissions.hpp"
#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "core/own_files.hpp"
#include "core/utf8.hpp"
#include "page_operations/plain_operations.hpp"

namespace nubo::page_operations {

namespace fs = std::filesystem;

namespace {

// A path argument, refused when it leaves the scope.
fs::path scoped_path(const Json& arguments, const char* key) {
  const RecordReader reader(arguments, "arguments");
  fs::path path = reader.text(key);
  if (!fs_scope_allows(path)) throw CommandError(forbidden_path_text(path));
  return path;
}

// A path that will be written, created, or replaced: refused when it is a
// link, live or dangling, since the write would land wherever the link points,
// and when it is one of Nubo's own files.
fs::path scoped_target(const Json& arguments, const char* key) {
  fs::path path = scoped_path(arguments, key);
  std::error_code error;
  // symlink_status looks at the entry itself; a status that followed links would report a dangling
  // one as missing and let it through. A path that does not exist yet is no link, so new files
  // pass.
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    throw CommandError("cannot write " + path.string() + ": it is a symbolic link");
  }
  if (const auto problem = own_file_problem(path)) throw CommandError("cannot write " + path.string() + ": " + *problem);
  return path;
}

// A path that will be moved or removed, with all it holds when `with_contents`.
fs::path scoped_removal(const Json& arguments, const char* key, const char* action, bool with_contents) {
  fs::path path = scoped_path(arguments, key);
  // Removing or moving a folder takes its contents along, so looking at the folder's own path is
  // not enough there: the files inside have to be considered too.
  const auto problem = with_contents ? own_file_within_problem(path) : own_file_problem(path);
  if (problem) throw CommandError(std::string("cannot ") + action + " " + path.string() + ": " + *problem);
  return path;
}

// Copies `from` over or into `to`. The source is opened once, not through a
// link, and checked as opened; the copy never carries execute bits, nor keeps
// those of a file it overwrites, so no copy the page makes is a program.
void copy_file_safely(const fs::path& from, const fs::path& to) {
  UniqueFd source;
  try {
    source = open_regular_file_no_follow(from);
    const std::optional<fs::path> location = opened_location(source.get());
    // The scope is checked a second time, on where the open descriptor really is, since a folder
    // on the path may have been swapped after scoped_path looked at it. A location that cannot be
    // found counts as a refusal.
    if (!location || !fs_scope_allows(*location)) throw CommandError(forbidden_path_text(from));
  } catch (const CommandError& error) {
    // A scope refusal goes on unchanged and other errors gain the "cannot copy" prefix. The two
    // are told apart by their opening words alone, so forbidden_path_text has to keep beginning
    // with "forbidden path".
    if (std::string_view(error.what()).rfind("forbidden path", 0) == 0) throw;
    throw CommandError("cannot copy " + from.string() + ": " + error.what());
  }
  struct stat status {};
  if (::fstat(source.get(), &status) != 0) throw CommandError("cannot copy " + from.string() + ": " + os_error_text(errno));
  struct stat existing {};
  // Device and inode together identify a file, so this also catches a hard link or another
  // spelling of the same path. A failing stat usually means there is no target yet, and the copy
  // goes on.
  if (::stat(to.c_str(), &existing) == 0 && existing.st_dev == status.st_dev && existing.st_ino == status.st_ino) {
    throw CommandError("cannot write " + to.string() + ": it is the file being copied; choose another name");
  }
  try {
    UniqueFd target = open_write_target_no_follow(to, status.st_mode);
    struct stat target_status {};
    // Asked of the open descriptor, so the answer concerns the very file about to be written, even
    // if the name came to mean another file after the check above.
    if (::fstat(target.get(), &target_status) != 0) fail_with_errno();
    // Emptying the target would empty the source too.
    if (target_status.st_dev == status.st_dev && target_status.st_ino == status.st_ino) {
      throw CommandError("it is the file being copied; choose another name");
    }
    if (::ftruncate(target.get(), 0) != 0) fail_with_errno();
    copy_descriptor(source.get(), target.get());
    // Closed explicitly because a close can still report a failed write, which a destructor would
    // have no way to pass on to the caller.
    close_checked(target);
  } catch (const CommandError& error) {
    throw CommandError("cannot write " + to.string() + ": " + error.what());
  }
}

// Both reads refuse larger files before reading a byte: the reply is held
// whole in memory on its way to the page.
constexpr std::uintmax_t kMaxByteReadSize = 4 * 1024 * 1024;
// The limit itself is still allowed, as the checks use "greater than": a text of exactly 16777216
// bytes is read, one byte more is refused.
constexpr std::uintmax_t kMaxTextReadSize = 16 * 1024 * 1024;

// A flag counts as set only when it is the JSON value true inside an "options" object. Missing
// options, a missing name, or a value such as 1 or "true" all read as false, without an error.
bool option(const Json& arguments, const char* name) {
  const auto options = arguments.find("options");
  if (options == arguments.end() || !options->is_object()) return false;
  const auto value = options->find(name);
  return value != options->end() && value->is_boolean() && value->get<bool>();
}

[[noreturn]] void fail(const std::string& action, const fs::path& path, const std::error_code& error) {
  throw CommandError("cannot " + action + " " + path.string() + ": " + os_error_text(error));
}

// Hands the file to `take` in pieces of at most 3 x 64 KiB (whole base64
// groups but for the last), after checking its size against `size_limit`.
template <class Take>
void read_in_pieces(const fs::path& path, std::uintmax_t size_limit, Take&& take) {
  try {
    const UniqueFd file = open_regular_file(path);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw CommandError(os_error_text(errno));
    if (static_cast<std::uintmax_t>(status.st_size) > size_limit) {
      throw CommandError("the file is larger than " + std::to_string(size_limit / (1024 * 1024)) +
                         " MiB, the most this operation reads");
    }
    // Called once, before the first piece, so that the receiver can reserve its memory. The size
    // is only a forecast, as the file may change while it is read.
    take.expect(static_cast<std::size_t>(status.st_size));
    // A multiple of three, so a full piece of 196608 bytes becomes exactly 262144 base64 digits
    // and padding can appear only at the end of the file.
    static constexpr std::size_t kPiece = 3 * 65536;
    auto buffer = std::make_unique<char[]>(kPiece);
    std::size_t filled = 0;
    std::uintmax_t total = 0;
    for (;;) {
      // Short reads add up in the buffer until it is full. The length asked for is never zero,
      // because `filled` returns to 0 after each full piece, so a count of 0 can only mean the end
      // of the file.
      const ssize_t count = ::read(file.get(), buffer.get() + filled, kPiece - filled);
      if (count < 0) {
        if (errno == EINTR) continue;
        throw CommandError(os_error_text(errno));
      }
      filled += static_cast<std::size_t>(count);
      total += static_cast<std::uintmax_t>(count);
      // A file that grew while being read is held to the same limit.
      if (total > size_limit) {
        throw CommandError("the file is larger than " + std::to_string(size_limit / (1024 * 1024)) +
                           " MiB, the most this operation reads");
      }
      // A file of 400000 bytes is handed over as 196608, 196608 and 6784 bytes. When the size is
      // an exact multiple of the piece, or the file is empty, the last call gets an empty piece,
      // which the receivers must accept.
      if (count == 0 || filled == kPiece) {
        take(std::string_view(buffer.get(), filled));
        filled = 0;
      }
      if (count == 0) return;
    }
  } catch (const CommandError& error) {
    throw CommandError("cannot read " + path.string() + ": " + error.what());
  }
}

// Collects the file as it is.
struct WholeText {
  std::string text;
  void expect(std::size_t size) { text.reserve(size); }
  void operator()(std::string_view piece) { text.append(piece); }
};

// Writes the file as base64 text, so the reply is a third larger than the
// file instead of several times larger as a list of numbers.
struct Base64Text {
  std::string text;
  // With room for the quotes and the reply's envelope, added in place.
  void expect(std::size_t size) { text.reserve((size + 2) / 3 * 4 + 16); }
  void operator()(std::string_view piece) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= piece.size(); i += 3) {
      // Each byte passes through unsigned char first; a negative char would spread its sign over
      // the higher bits and push the index past the digit table. "Man" gives 0x4D616E, which
      // splits into 19, 22, 5 and 46: "TWFu".
      const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(piece[i])) << 16 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(piece[i + 1])) << 8 |
                         static_cast<unsigned char>(piece[i + 2]);
      const char digits[4] = {kDigits[group >> 18], kDigits[(group >> 12) & 63], kDigits[(group >> 6) & 63],
                              kDigits[group & 63]};
      text.append(digits, 4);
    }
    if (i == piece.size()) return;
    // One or two bytes remain, and the absent ones count as zero bits. "M" alone becomes "TQ==",
    // and "Ma" becomes "TWE=".
    const std::uint32_t first = static_cast<unsigned char>(piece[i]);
    const std::uint32_t second = i + 1 < piece.size() ? static_cast<unsigned char>(piece[i + 1]) : 0;
    const std::uint32_t group = first << 16 | second << 8;
    text += kDigits[group >> 18];
    text += kDigits[(group >> 12) & 63];
    text += i + 1 < piece.size() ? kDigits[(group >> 6) & 63] : '=';
    text += '=';
  }
};

void write_all(const fs::path& path, const std::string& bytes, bool append) {
  try {
    // scoped_target has already refused links, but one could appear between that check and this
    // write, so the write itself does not follow them either.
    write_file_no_follow(path, bytes, append);
  } catch (const CommandError& error) {
    throw CommandError("cannot write " + path.string() + ": " + error.what());
  }
}

Json file_info(const fs::path& path, bool follow_links) {
  std::error_code error;
  const fs::file_status status = follow_links ? fs::status(path, error) : fs::symlink_status(path, error);
  // A missing path can come back as a not_found status with no error set, so an error is supplied
  // to give the message its reason.
  if (error || status.type() == fs::file_type::not_found) {
    fail("read the metadata of", path, error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
  }
  Json info = Json::object();
  info["isFile"] = fs::is_regular_file(status);
  info["isDirectory"] = fs::is_directory(status);
  // Asked separately of the entry itself, so for a link to a regular file "stat" reports both
  // isFile and isSymlink as true, whereas "lstat" reports isFile as false.
  info["isSymlink"] = fs::is_symlink(fs::symlink_status(path, error));
  info["size"] = fs::is_regular_file(status) ? Json(fs::file_size(path, error)) : Json(0);
  const auto modified = fs::last_write_time(path, error);
  if (error) {
    info["mtime"] = nullptr;
  } else {
    // The file clock's epoch depends on the platform, so the time is moved to the system clock
    // before it is counted in milliseconds since 1970.
    const auto system = std::chrono::file_clock::to_sys(modified);
    info["mtime"] = std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
  }
  // Looks only at the owner's write bit: mode 0444 is readonly and 0644 is not, whoever runs the
  // process.
  info["readonly"] = (status.permissions() & fs::perms::owner_write) == fs::perms::none;
  return info;
}

using Operation = std::function<Json(const Json&)>;

// The transparent comparator std::less<> lets run_fs_operation search with a string_view without
// building a string.
const std::map<std::string, Operation, std::less<>>& file_operation_table() {
  static const std::map<std::string, Operation, std::less<>> table = {
      {"exists", [](const Json& a) {
         std::error_code error;
         // The entry itself is tested, so a dangling link exists.
         return Json(fs::exists(fs::symlink_status(scoped_path(a, "path"), error)));
       }},
      {"mkdir", [](const Json& a) {
         const fs::path path = scoped_target(a, "path");
         std::error_code error;
         if (option(a, "recursive")) {
           fs::create_directories(path, error);
         } else if (!fs::create_directory(path, error) && !error) {
           error = std::make_error_code(std::errc::file_exists);
         }
         if (error) fail("create the folder", path, error);
         return Json();
       }},
      {"read_text_file", [](const Json& a) {
         const fs::path path = scoped_path(a, "path");
         WholeText whole;
         read_in_pieces(path, kMaxTextReadSize, whole);
         // Checked on the whole text, as a character may be split between two pieces.
         if (!utf8_error(whole.text).empty()) {
           throw CommandError("cannot read " + path.string() + ": the file is not UTF-8 text");
         }
         return Json(std::move(whole.text));
       }},
      {"read_file", [](const Json& a) {
         Base64Text encoded;
         read_in_pieces(scoped_path(a, "path"), kMaxByteReadSize, encoded);
         return Json(std::move(encoded.text));
       }},
      {"write_text_file", [](const Json& a) {
         const fs::path path = scoped_target(a, "path");
         write_all(path, RecordReader(a, "arguments").text("data"), option(a, "append"));
         return Json();
       }},
      {"write_file", [](const Json& a) {
         const fs::path path = scoped_target(a, "path");
         const auto data = a.find("data");
         if (data == a.end() || !data->is_array()) throw CommandError("cannot write " + path.string() + ": no bytes given");
         std::string bytes;
         bytes.reserve(data->size());
         // Every number is converted before the file is opened, so a value outside 0 to 255 stops
         // the operation with nothing written.
         for (const Json& byte : *data) bytes += static_cast<char>(read_integer(byte, 0, 255, "u8"));
         write_all(path, bytes, option(a, "append"));
         return Json();
       }},
      {"read_dir", [](const Json& a) {
         const fs::path path = scoped_path(a, "path");
         std::error_code error;
         fs::directory_iterator entries(path, error);
         if (error) fail("list", path, error);
         Json list = Json::array();
         for (const auto& entry : entries) {
           Json item = Json::object();
           // A name that is not UTF-8 is listed with replacement characters, not left out of the reply.
           item["name"] = path_text(entry.path().filename());
           // These two questions follow links and isSymlink does not: a link to a folder is both a
           // directory and a symlink. Errors are passed over, so a dangling link is simply neither
           // file nor directory.
           item["isDirectory"] = entry.is_directory(error);
           item["isFile"] = entry.is_regular_file(error);
           item["isSymlink"] = entry.is_symlink(error);
           list.push_back(std::move(item));
         }
         return list;
       }},
      {"remove", [](const Json& a) {
         const fs::path path = scoped_removal(a, "path", "remove", option(a, "recursive"));
         std::error_code error;
         if (option(a, "recursive")) {
           fs::remove_all(path, error);
         } else if (!fs::remove(path, error) && !error) {
           error = std::make_error_code(std::errc::no_such_file_or_directory);
         }
         if (error) fail("remove", path, error);
         return Json();
       }},
      {"rename", [](const Json& a) {
         // Both ends are checked before anything moves, and the source with its contents, since a
         // renamed folder carries them along.
         const fs::path from = scoped_removal(a, "oldPath", "move", true), to = scoped_target(a, "newPath");
         std::error_code error;
         fs::rename(from, to, error);
         if (error) fail("rename", from, error);
         return Json();
       }},
      {"copy_file", [](const Json& a) {
         const fs::path from = scoped_path(a, "fromPath"), to = scoped_target(a, "toPath");
         copy_file_safely(from, to);
         return Json();
       }},
      {"stat", [](const Json& a) { return file_info(scoped_path(a, "path"), true); }},
      {"lstat", [](const Json& a) { return file_info(scoped_path(a, "path"), false); }},
  };
  return table;
}

}  // namespace

bool only_reads(std::string_view key) {
  if (key.rfind("plugin:path|", 0) == 0) return true;
  static constexpr std::string_view kFiles = "plugin:fs|";
  if (key.rfind(kFiles, 0) != 0) return false;
  const std::string_view operation = key.substr(kFiles.size());
  // An operation absent from this list counts as one that changes things, so a new reading
  // operation has to be added here before it may run beside others.
  for (std::string_view read : {"exists", "stat", "lstat", "read_dir", "read_file", "read_text_file"}) {
    if (operation == read) return true;
  }
  return false;
}

std::string not_supported_text(std::string_view key) { return std::string(key) + " is not supported"; }

std::optional<Json> run_fs_operation(std::string_view operation, const Json& arguments) {
  const auto it = file_operation_table().find(operation);
  if (it == file_operation_table().end()) return std::nullopt;
  // Only argument errors are reworded here; a CommandError from a handler already names its action
  // and path.
  try {
    return it->second(arguments);
  } catch (const JsonReadError& error) {
    throw CommandError("invalid arguments for plugin:fs|" + std::string(operation) + ": " + error.what());
  }
}

}  // namespace nubo::page_operations
