#pragma once
// RAII over SQLite: connections, prepared statements, scoped transactions and
// typed column reads that fail with the texts the page knows.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.hpp"

namespace nubo::db {

// A failure of the database layer; its text is shown as it stands.
class DatabaseError : public CommandError {
 public:
  DatabaseError(const std::string& text, int code = SQLITE_ERROR) : CommandError(text), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

class Statement;

// How long a statement waits for another connection's lock before failing.
inline constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

class Connection {
 public:
  // Read-write, created when absent, no connection mutex, waiting up to
  // `busy_timeout` for a lock. The path is a plain file name, never read as a URI.
  static Connection open(const std::filesystem::path& path,
                         std::chrono::milliseconds busy_timeout = kDefaultBusyTimeout);
  // Opens an existing file only; fails when it is missing.
  static Connection open_existing(const std::filesystem::path& path,
                                  std::chrono::milliseconds busy_timeout = kDefaultBusyTimeout);
  // An existing file, for reading beside the connection that writes: any
  // statement that would write fails.
  static Connection open_for_reads(const std::filesystem::path& path,
                                   std::chrono::milliseconds busy_timeout = kDefaultBusyTimeout);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements without results.
  void execute(std::string_view sql);
  Statement prepare(std::string_view sql);
  std::int64_t changes() const noexcept;
  std::string error_message() const;
  sqlite3* raw() const noexcept { return handle_; }

 private:
  static Connection open_with_flags(const std::filesystem::path& path, int flags, std::chrono::milliseconds busy_timeout);
  explicit Connection(sqlite3* handle) noexcept : handle_(handle) {}
  sqlite3* handle_ = nullptr;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are bound by position, from 1.
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::nullptr_t);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }
  // Binds every argument in order from position 1.
  template <class... Values>
  Statement& bind_all(const Values&... values) {
    int index = 0;
    (bind(++index, values), ...);
    return *this;
  }

  // One step: true when a row is ready, false when done.
  bool step();
  // Steps to the end; returns the number of rows changed.
  std::int64_t run();
  // Ready for another run with new bindings.
  void reset();

  // Column reads by the kind of the field they fill.
  std::string text(int column) const;
  // Text read in place, valid until the next step.
  std::string_view text_view(int column) const;
  std::optional<std::string_view> optional_text_view(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int32_t int32(int column) const;
  std::optional<std::int32_t> optional_int32(int column) const;
  std::int64_t int64(int column) const;
  std::optional<std::int64_t> optional_int64(int column) const;
  double real(int column) const;
  std::optional<double> optional_real(int column) const;
  bool boolean(int column) const;  // an integer, true when not 0
  std::optional<bool> optional_boolean(int column) const;

  sqlite3_stmt* raw() const noexcept { return handle_; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* handle, sqlite3* db) noexcept : handle_(handle), db_(db) {}
  [[noreturn]] void fail_type(int column) const;
  std::int64_t checked_int(int column, std::int64_t min, std::int64_t max) const;
  std::string_view utf8_text(int column) const;

  sqlite3_stmt* handle_ = nullptr;
  sqlite3* db_ = nullptr;
};

// Rolls back unless commit() is reached.
class Transaction {
 public:
  explicit Transaction(Connection& connection, std::string_view begin = "BEGIN DEFERRED");
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

// "Query returned no rows": a single-row read that found none.
DatabaseError no_rows_error();

}  // namespace nubo::db
