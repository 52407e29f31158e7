#pragma once
// The export jobs this process is running. Opening a library marks every other
// job still stored as running as interrupted: no one will ever finish it.

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "database/sqlite.hpp"

namespace nubo::db {

inline constexpr const char* kInterruptedJobError = "Interrupted: the application ended during the export";

class RunningJobs : public std::enable_shared_from_this<RunningJobs> {
 public:
  // Holds one job id in the set until dropped.
  class Entry {
   public:
    Entry(Entry&& other) noexcept = default;
    Entry& operator=(Entry&& other) noexcept = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();

   private:
    friend class RunningJobs;
    Entry(std::shared_ptr<RunningJobs> owner, std::string id) : owner_(std::move(owner)), id_(std::move(id)) {}
    std::shared_ptr<RunningJobs> owner_;
    std::string id_;
  };

  // Call before the job's row is written, so that no marking can see the row
  // without the entry.
  Entry enter(std::string job_id);

  // Every job row with status 'running' that is not in the set becomes
  // 'error' with the interrupted text and `completed_date`. The set stays
  // locked meanwhile; the caller may hold the database slot, never the reverse.
  void mark_others_interrupted(Connection& conn, const std::string& completed_date);

 private:
  void leave(const std::string& job_id);

  std::mutex mutex_;
  std::set<std::string> ids_;
};

}  // namespace nubo::db
