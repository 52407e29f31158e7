/*
 * Keeps the ids of the jobs running in this process and uses them to tell live job rows from
 * stranded ones. enter adds an id and returns an Entry whose destructor takes it out again;
 * mark_others_interrupted compares the stored running rows with that set. One mutex guards the set
 * in all three paths.
 */
#include "database/running_jobs.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace nubo::db {

// A moved-from Entry has a null owner_, so only the Entry that holds the id last removes it. The
// shared_ptr keeps the RunningJobs object alive until then.
RunningJobs::Entry::~Entry() {
  if (owner_) owner_->leave(id_);
}

// shared_from_this needs the object to be owned by a shared_ptr already. The ids form a set, so
// entering an id twice stores it once, and the first Entry to go removes it.
RunningJobs::Entry RunningJobs::enter(std::string job_id) {
  std::lock_guard lock(mutex_);
  ids_.insert(job_id);
  return Entry(shared_from_this(), std::move(job_id));
}

void RunningJobs::leave(const std::string& job_id) {
  std::lock_guard lock(mutex_);
  ids_.erase(job_id);
}

// The lock is held from the SELECT to the commit, so no job can enter or leave between the
// comparison and the update.
void RunningJobs::mark_others_interrupted(Connection& conn, const std::string& completed_date) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> stranded;
  Statement running = conn.prepare("SELECT id FROM jobs WHERE status = 'running'");
  while (running.step()) {
    std::string id = running.text(0);
    if (ids_.count(id) == 0) stranded.push_back(std::move(id));
  }
  // With nothing stranded, no write transaction is opened.
  if (stranded.empty()) return;

  // The column holds a JSON array of messages, here with a single element.
  const std::string errors = nlohmann::json::array({kInterruptedJobError}).dump();
  Statement mark = conn.prepare(
      "UPDATE jobs SET status = 'error', errors = ?1, completed_date = ?2 WHERE id = ?3 AND status = 'running'");
  // All stranded rows change together or not at all. The ids were collected first, so the updates
  // do not alter the rows the SELECT is still walking through.
  Transaction transaction(conn);
  for (const std::string& id : stranded) {
    mark.bind_all(errors, completed_date, id).run();
    // A statement that has run must be reset before SQLite accepts new bindings for the next id.
    mark.reset();
  }
  transaction.commit();
}

}  // namespace nubo::db
