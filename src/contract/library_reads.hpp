#pragma once
// Connections that read the library beside the shared one, so that a read
// never waits for a command that holds the shared connection (a long copy, a
// restore) or for another read.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <vector>

#include "database/database_handle.hpp"

namespace nubo {

class LibraryReads {
 public:
  // While a Pause lives, no read runs and none starts. At its end the kept
  // connections are closed, so every later read opens the file now in place.
  class Pause {
   public:
    explicit Pause(LibraryReads& reads) : reads_(reads), gate_(reads.gate_) {}
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
    ~Pause() { reads_.forget_connections(); }

    // The file later reads open; empty when the library has no file (one in
    // memory), and reads use the shared connection.
    void point_at(std::filesystem::path file) { reads_.set_file(std::move(file)); }

   private:
    LibraryReads& reads_;
    std::unique_lock<std::shared_mutex> gate_;
  };

  // A connection lent to one read, kept for the next one when it ends.
  class Lent {
   public:
    Lent(LibraryReads& reads, std::shared_lock<std::shared_mutex> gate, db::DatabaseHandle handle,
         std::uint64_t generation, std::uint64_t ticket)
        : reads_(reads), gate_(std::move(gate)), handle_(std::move(handle)), generation_(generation), ticket_(ticket) {}
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    ~Lent() { reads_.give_back(std::move(handle_), generation_, ticket_); }

    db::DatabaseHandle& handle() { return handle_; }

   private:
    LibraryReads& reads_;
    std::shared_lock<std::shared_mutex> gate_;
    db::DatabaseHandle handle_;
    std::uint64_t generation_;
    std::uint64_t ticket_;
  };

  // A connection on the library's file; none while reads have no file of
  // their own. Throws DatabaseError when the file cannot be opened.
  std::optional<Lent> lend(std::chrono::milliseconds busy_timeout);

  // Waits for the reads that began before the call; those that begin
  // meanwhile go on. A write waits here before it touches the file: its
  // commit would lock the file against new reads until every read under way
  // has ended, so a write behind a long list would hold up every read sent
  // after it, and fail once the list outlasts the busy time.
  void wait_for_earlier_reads();
  // How many are waiting in wait_for_earlier_reads.
  std::size_t writes_waiting();

 private:
  void set_file(std::filesystem::path file);
  void forget_connections();
  void give_back(db::DatabaseHandle handle, std::uint64_t generation, std::uint64_t ticket);
  void end_read(std::uint64_t ticket);

  // Shared by each read, held alone by a Pause.
  std::shared_mutex gate_;
  std::mutex mutex_;
  std::filesystem::path file_;
  // Counts the pauses, so that a connection to a file since replaced is not kept.
  std::uint64_t generation_ = 0;
  std::vector<db::DatabaseHandle> kept_;
  // The reads under way, by the number each got as it began.
  std::uint64_t next_ticket_ = 0;
  std::set<std::uint64_t> running_;
  std::size_t writes_waiting_ = 0;
  std::condition_variable read_ended_;
};

}  // namespace nubo
