/*
 * Wraps SQLite handles in move-only owners and turns failed calls into DatabaseError. Work flows
 * from a Connection, through prepare(), to a Statement that is bound, stepped and then read column
 * by column; reset() comes before a reuse with new bindings. A Statement also keeps the raw
 * database pointer, which it needs for error texts and change counts. Column reads look at the
 * stored type before fetching the value, so SQLite's silent conversions don't hide a wrong type.
 */
#include "database/sqlite.hpp"

#include <utility>

#include "core/utf8.hpp"

namespace nubo::db {

namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

// This SQLite reads names starting "file:" as URIs, which could change the open
// mode or locking; a leading "./" keeps such a relative name a plain file name.
std::string plain_file_name(const std::filesystem::path& path) {
  const std::string name = path.string();
  return name.rfind("file:", 0) == 0 ? "./" + name : name;
}

}  // namespace

Connection Connection::open_with_flags(const std::filesystem::path& path, int flags,
                                       std::chrono::milliseconds busy_timeout) {
  sqlite3* handle = nullptr;
  const std::string name = plain_file_name(path);
  // SQLite takes a C string: a NUL would silently cut the name short.
  if (name.find('\0') != std::string::npos) {
    throw DatabaseError("unable to open database file: the path contains a NUL character", SQLITE_CANTOPEN);
  }
  // Without the connection mutex, two threads must not use the same connection at the same time.
  const int rc = sqlite3_open_v2(name.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection connection(handle);  // closes the handle on every path below
  if (rc != SQLITE_OK) {
    // A failed open normally still yields a handle, which holds the detailed message; it is null
    // when SQLite could not allocate one. The text is copied into the error before the handle
    // closes.
    throw DatabaseError(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc), rc);
  }
  // Later calls report primary codes, so a caller can compare code() with SQLITE_BUSY without
  // knowing its extended variants.
  sqlite3_extended_result_codes(handle, 0);
  sqlite3_busy_timeout(handle, static_cast<int>(busy_timeout.count()));
  return connection;
}

// The SQLITE_DONE code lets a caller tell a missing row from a real failure, whose code is never
// SQLITE_DONE when it comes from step().
DatabaseError no_rows_error() { return DatabaseError("Query returned no rows", SQLITE_DONE); }

Connection Connection::open(const std::filesystem::path& path, std::chrono::milliseconds busy_timeout) {
  return open_with_flags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busy_timeout);
}

Connection Connection::open_existing(const std::filesystem::path& path, std::chrono::milliseconds busy_timeout) {
  return open_with_flags(path, SQLITE_OPEN_READWRITE, busy_timeout);
}

Connection Connection::open_for_reads(const std::filesystem::path& path, std::chrono::milliseconds busy_timeout) {
  // Opened read-write, not read-only: a read-only connection could not roll
  // back a journal left by a writer that died, and would fail instead.
  Connection connection = open_existing(path, busy_timeout);
  connection.execute("PRAGMA query_only = ON");
  return connection;
}

// The source is left with a null handle, so its destructor does not close the connection a second
// time.
Connection::Connection(Connection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) sqlite3_close_v2(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  // With statements still alive, sqlite3_close_v2 puts off the real close until the last one is
  // finalized, so a Statement may be destroyed after its Connection.
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
}

std::string Connection::error_message() const { return sqlite3_errmsg(handle_); }

void Connection::execute(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise. In a batch,
  // statements before the failing one keep their effect unless a transaction surrounds them.
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string error = message ? message : sqlite3_errstr(rc);
    // The message belongs to SQLite's allocator; it is freed after the copy and before the throw,
    // which would otherwise leak it.
    sqlite3_free(message);
    throw DatabaseError(error, rc);
  }
}

Statement Connection::prepare(std::string_view sql) {
  sqlite3_stmt* handle = nullptr;
  // The length is passed, so the text needs no terminator. Just the first statement is compiled;
  // batches belong in execute().
  const int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &handle, nullptr);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(handle_), rc);
  return Statement(handle, handle_);
}

std::int64_t Connection::changes() const noexcept { return sqlite3_changes64(handle_); }

Statement::Statement(Statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), db_(other.db_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    db_ = other.db_;
  }
  return *this;
}

Statement::~Statement() {
  if (handle_ != nullptr) sqlite3_finalize(handle_);
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before step().
  // A view with a null data pointer binds NULL, whereas an empty string binds an empty text.
  const int rc = sqlite3_bind_text(handle_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_), rc);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(handle_, index, value);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_), rc);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  const int rc = sqlite3_bind_double(handle_, index, value);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_), rc);
  return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
  const int rc = sqlite3_bind_null(handle_, index);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_), rc);
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(handle_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DatabaseError(sqlite3_errmsg(db_), rc);
}

std::int64_t Statement::run() {
  while (step()) {
  }
  // SQLite counts the rows of the latest INSERT, UPDATE or DELETE; a SELECT leaves the earlier
  // count in place.
  return sqlite3_changes64(db_);
}

void Statement::reset() {
  // The result is ignored because it repeats the error of the last step, which step() has already
  // thrown. Resetting alone would keep the old bindings; once cleared, a parameter not bound again
  // is NULL.
  sqlite3_reset(handle_);
  sqlite3_clear_bindings(handle_);
}

void Statement::fail_type(int column) const {
  throw DatabaseError(std::string("Invalid column type ") +
                      storage_class_name(sqlite3_column_type(handle_, column)) + " at index: " +
                      std::to_string(column) + ", name: " + sqlite3_column_name(handle_, column));
}

std::string_view Statement::utf8_text(int column) const {
  // The text is fetched before its size: the first call may convert the value to UTF-8, and the
  // byte count must describe that form.
  const auto* bytes = sqlite3_column_text(handle_, column);
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(handle_, column));
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::string error = utf8_error(text);
  if (!error.empty()) {
    throw DatabaseError("Conversion error from type Text at index: " + std::to_string(column) + ", " + error);
  }
  return text;
}

std::string_view Statement::text_view(int column) const {
  // An integer in column 0 fails here as "Invalid column type Integer at index: 0" and is not
  // turned into digits.
  if (sqlite3_column_type(handle_, column) != SQLITE_TEXT) fail_type(column);
  return utf8_text(column);
}

std::optional<std::string_view> Statement::optional_text_view(int column) const {
  const int type = sqlite3_column_type(handle_, column);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_TEXT) fail_type(column);
  return utf8_text(column);
}

std::string Statement::text(int column) const { return std::string(text_view(column)); }

std::optional<std::string> Statement::optional_text(int column) const {
  const auto view = optional_text_view(column);
  if (!view) return std::nullopt;
  return std::string(*view);
}

// Gives the narrower reads a range check in place of a silent cut: int32() on 2147483648 throws,
// since the limit is 2147483647.
std::int64_t Statement::checked_int(int column, std::int64_t min, std::int64_t max) const {
  if (sqlite3_column_type(handle_, column) != SQLITE_INTEGER) fail_type(column);
  const std::int64_t value = sqlite3_column_int64(handle_, column);
  if (value < min || value > max) {
    throw DatabaseError("Integer " + std::to_string(value) + " out of range at index " + std::to_string(column));
  }
  return value;
}

std::int32_t Statement::int32(int column) const {
  return static_cast<std::int32_t>(checked_int(column, INT32_MIN, INT32_MAX));
}

std::optional<std::int32_t> Statement::optional_int32(int column) const {
  if (sqlite3_column_type(handle_, column) == SQLITE_NULL) return std::nullopt;
  return int32(column);
}

// The bounds span the whole type, so the storage class is the one thing that can be refused.
std::int64_t Statement::int64(int column) const { return checked_int(column, INT64_MIN, INT64_MAX); }

std::optional<std::int64_t> Statement::optional_int64(int column) const {
  if (sqlite3_column_type(handle_, column) == SQLITE_NULL) return std::nullopt;
  return int64(column);
}

double Statement::real(int column) const {
  const int type = sqlite3_column_type(handle_, column);
  // Whole numbers may be stored as integers, depending on the column's affinity, so both numeric
  // classes are accepted.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) fail_type(column);
  return sqlite3_column_double(handle_, column);
}

std::optional<double> Statement::optional_real(int column) const {
  if (sqlite3_column_type(handle_, column) == SQLITE_NULL) return std::nullopt;
  return real(column);
}

bool Statement::boolean(int column) const { return int64(column) != 0; }

std::optional<bool> Statement::optional_boolean(int column) const {
  if (sqlite3_column_type(handle_, column) == SQLITE_NULL) return std::nullopt;
  return boolean(column);
}

Transaction::Transaction(Connection& connection, std::string_view begin) : connection_(connection) {
  // If BEGIN throws, the object was never constructed, so the destructor does not run and no
  // ROLLBACK is sent.
  connection_.execute(begin);
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    // SQLite may already have rolled back by itself after a severe error, which makes this fail;
    // an exception leaving a destructor would end the program.
    connection_.execute("ROLLBACK");
  } catch (const DatabaseError&) {
    // The failure that got us here already names what went wrong.
  }
}

void Transaction::commit() {
  connection_.execute("COMMIT");
  // Cleared after COMMIT has succeeded: when it throws, for example on a busy database, the
  // destructor still rolls back.
  open_ = false;
}

}  // namespace nubo::db
