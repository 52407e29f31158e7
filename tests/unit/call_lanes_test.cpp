// The page's calls in their lanes: reads answer while long work holds the
// ordered lane or the shared connection, and the writes keep their order.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/backup/backup_copy.hpp"
#include "contract/call_lanes.hpp"
#include "support/command_caller.hpp"
#include "support/library.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far beyond any reply under load: only a call that waits for the held work
// gets this far.
constexpr auto kAnswerDeadline = 60s;

// One call through the lanes; its reply arrives on whichever thread answers.
struct Pending {
  std::string name;
  std::shared_ptr<std::promise<Reply>> promise = std::make_shared<std::promise<Reply>>();
  std::shared_future<Reply> reply = promise->get_future().share();

  bool answered(std::chrono::seconds within = 0s) const { return reply.wait_for(within) == std::future_status::ready; }
};

// Writes `bytes` into a FIFO when asked, or when the test ends another way,
// so that a command reading it is never left blocked.
class FifoFeed {
 public:
  FifoFeed(fs::path fifo, std::string bytes) : fifo_(std::move(fifo)), bytes_(std::move(bytes)) {
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  }
  ~FifoFeed() { feed(); }

  void feed() {
    if (fed_) return;
    fed_ = true;
    const int fd = ::open(fifo_.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t done = 0; done < bytes_.size();) {
      const ssize_t wrote = ::write(fd, bytes_.data() + done, bytes_.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
  }

 private:
  fs::path fifo_;
  std::string bytes_;
  bool fed_ = false;
};

class CallLanesTest : public ::testing::Test {
 protected:
  CallLanesTest() {
    const fs::path data = home_.path() / ".local/share/com.tombrefi.nubo";
    fs::create_directories(data);
    std::ofstream(data / "config.json") << Json{{"library_path", library_.root().string()},
                                                {"database_path", library_.db_path().string()},
                                                {"ffmpeg_path", nullptr},
                                                {"setup_complete", true}}
                                               .dump(2);
  }

  Pending submit(const std::string& name, const Json& args = Json::object()) {
    Pending pending{name};
    submit_command(lanes_, commands_.dispatcher(), name, args,
                   [promise = pending.promise](Reply reply) { promise->set_value(std::move(reply)); });
    return pending;
  }

  // The value of a call that must succeed, waited for.
  Json value(const Pending& pending) {
    if (!pending.answered(kAnswerDeadline)) {
      ADD_FAILURE() << pending.name << " got no answer";
      return Json();
    }
    const Reply& reply = pending.reply.get();
    EXPECT_TRUE(reply.ok) << pending.name << ": " << reply.body;
    return reply.ok ? Json::parse(reply.body) : Json();
  }

  Json value_now(const std::string& name, const Json& args = Json::object()) { return value(submit(name, args)); }

  Json create_project(const std::string& name) {
    return value_now("create_project",
                     {{"name", name}, {"projectType", "single"}, {"libraryPath", library_.root().string()}});
  }

  static std::vector<std::string> names(const Json& projects) {
    std::vector<std::string> list;
    for (const Json& project : projects) list.push_back(project.at("name").get<std::string>());
    std::sort(list.begin(), list.end());
    return list;
  }

  testing::FakeHome home_;
  testing::Library library_;
  testing::CommandCaller commands_{library_.state()};
  // Last: its workers end before what their calls use.
  CallLanes lanes_{4};
};

TEST_F(CallLanesTest, ReadsAnswerFromTheWholeOldLibraryWhileARestoreWaitsForItsCopy) {
  const Json saved = create_project("Saved");
  ASSERT_EQ(run_backup(*library_.state().db, backup_file_path(), commands_.app), std::nullopt);
  const std::string backup = testing::read_file(backup_file_path());
  create_project("Later");
  // The restore's copy reads a pipe the test holds shut: it lasts until fed.
  fs::remove(backup_file_path());
  FifoFeed feed(backup_file_path(), backup);

  const Pending restore = submit("restore_from_backup");
  const std::vector<Pending> reads = {submit("get_projects"), submit("get_app_settings"), submit("load_config"),
                                      submit("get_project", {{"id", saved["id"]}})};
  // A write sent after the restore waits for it; a read sent after this write
  // would wait with it, to see it.
  const Pending rename = submit("update_project", {{"id", saved["id"]}, {"name", "Renamed"}});
  for (const Pending& read : reads) value(read);
  EXPECT_FALSE(restore.answered()) << "the reads came after the copy";

  // The old library, whole, with neither the restore nor the write behind it.
  EXPECT_EQ(names(value(reads[0])), (std::vector<std::string>{"Later", "Saved"}));
  EXPECT_EQ(value(reads[2]).at("library_path"), library_.root().string());
  EXPECT_EQ(value(reads[3]).at("name"), "Saved");
  EXPECT_FALSE(rename.answered()) << "a write overtook the restore sent before it";

  feed.feed();
  EXPECT_EQ(value(restore), library_.db_path().string());
  value(rename);
  // Reads after the restore see the restored file, with the write sent after
  // the restore applied to it.
  EXPECT_EQ(names(value_now("get_projects")), std::vector<std::string>{"Renamed"});
}

TEST_F(CallLanesTest, AWriteWaitsForAListUnderWayAndAReadSentAfterItSeesIt) {
  const std::string id = create_project("Listed")["id"];
  std::optional<Pending> write;
  std::optional<Pending> read_after;
  {
    // A long list under way: a read stepped into its rows, holding the file's read lock.
    auto list = library_.state().reads->lend(library_.state().busy_timeout);
    ASSERT_TRUE(list);
    db::Statement rows = list->handle().conn.prepare("SELECT name FROM projects");
    ASSERT_TRUE(rows.step());

    write = submit("update_project", {{"id", id}, {"name", "Written"}});
    // The write has come as far as it goes: waiting for the list, or holding
    // the file so that another connection can begin no write.
    db::Connection probe = db::Connection::open(library_.db_path(), 0ms);
    const auto write_began = [&] {
      if (library_.state().reads->writes_waiting() > 0) return true;
      try {
        probe.execute("BEGIN IMMEDIATE");
        probe.execute("ROLLBACK");
        return false;
      } catch (const db::DatabaseError&) {
        return true;
      }
    };
    const auto give_up = std::chrono::steady_clock::now() + kAnswerDeadline;
    while (!write_began()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the write never began";
      std::this_thread::sleep_for(1ms);
    }

    // A read sent after the write sees it, so it waits with it.
    read_after = submit("get_projects");
    EXPECT_FALSE(write->answered()) << "the write did not wait for the list: " << write->reply.get().body;
  }
  value(*write);
  EXPECT_EQ(names(value(*read_after)), std::vector<std::string>{"Written"});
  EXPECT_EQ(value_now("get_project", {{"id", id}}).at("name"), "Written");
}

// What a read is asked with, and what it answers while the shared connection
// is held; every read must be listed here.
struct HeldRead {
  Json args;
  // The reply's text holds this, or its error is exactly this.
  std::string answer;
  bool ok = true;
};

TEST_F(CallLanesTest, EveryReadAnswersWhileLongWorkHoldsTheSharedConnection) {
  const Json project = create_project("Held");
  const std::string id = project["id"];
  library_.add_track("t1", id, "Held Track");
  const std::string missing = "Query returned no rows";
  const std::map<std::string, HeldRead> table = {
      {"get_projects", {{}, "Held"}},
      {"get_project", {{{"id", id}}, "Held"}},
      {"get_tracks", {{{"projectId", id}}, "Held Track"}},
      {"get_all_tracks", {{}, "Held Track"}},
      {"get_track", {{{"id", "t1"}}, "Held Track"}},
      {"get_master_file_info", {{{"trackId", "t1"}}, "null"}},
      {"get_project_files", {{{"projectId", id}}, "[]"}},
      {"verify_project_files", {{{"projectId", id}}, "[]"}},
      {"get_project_metadata", {{{"projectId", id}}, "{"}},
      {"get_releases", {{{"projectId", id}}, "[]"}},
      {"get_release_detail", {{{"releaseId", "none"}}, missing, false}},
      {"get_jobs", {{}, "[]"}},
      {"get_artists", {{}, "[]"}},
      {"get_artist", {{{"id", "none"}}, missing, false}},
      {"get_contacts", {{}, "[]"}},
      {"get_contact", {{{"id", "none"}}, missing, false}},
      {"get_vendors", {{}, "[]"}},
      {"get_vendor", {{{"id", "none"}}, missing, false}},
      {"get_tasks", {{}, "[]"}},
      {"get_task", {{{"id", "none"}}, missing, false}},
      {"get_app_settings", {{}, "["}},
      {"load_config", {{}, library_.root().string()}},
      {"get_ffmpeg_path", {{}, "ffmpeg is not configured. Please install or set the path in Settings.", false}},
      {"get_backup_info", {{}, "nubo_backup.db"}},
      {"load_tabs_state", {{}, "null"}},
  };

  const CommandRegistry registry = build_command_registry();
  std::vector<Pending> reads;
  {
    // What a long copy-in, a restore or a backup step does for its length.
    auto held = library_.state().db->lock();
    for (const auto& [name, row] : registry.rows()) {
      if (row.lane != Lane::Beside) continue;
      const auto read = table.find(name);
      if (read == table.end()) {
        ADD_FAILURE() << name << " runs beside the lane: list it here with its arguments";
        continue;
      }
      reads.push_back(submit(name, read->second.args));
    }
    for (const Pending& read : reads) EXPECT_TRUE(read.answered(kAnswerDeadline)) << read.name << " waited";
  }
  EXPECT_EQ(reads.size(), table.size()) << "a listed command no longer runs beside the lane";
  for (const Pending& read : reads) {
    const Reply& reply = read.reply.get();
    const HeldRead& expected = table.at(read.name);
    EXPECT_EQ(reply.ok, expected.ok) << read.name << ": " << reply.body;
    if (expected.ok) {
      EXPECT_NE(reply.body.find(expected.answer), std::string::npos) << read.name << ": " << reply.body;
    } else {
      EXPECT_EQ(reply.body, expected.answer) << read.name;
    }
  }
}

TEST_F(CallLanesTest, WritesKeepTheirOrderAndAReadAfterAWriteSeesIt) {
  const std::string id = create_project("N-0")["id"];
  constexpr int kWrites = 60;
  std::mutex mutex;
  std::vector<int> answered_order;
  std::vector<Pending> after_writes;
  std::vector<std::pair<int, Pending>> checks;
  std::vector<std::shared_ptr<std::promise<void>>> done;
  for (int i = 1; i <= kWrites; ++i) {
    auto written = std::make_shared<std::promise<void>>();
    done.push_back(written);
    // Each write's reply sends a read at once, as a page awaiting it would.
    submit_command(lanes_, commands_.dispatcher(), "update_project", {{"id", id}, {"name", "N-" + std::to_string(i)}},
                   [&, i, written](Reply reply) {
                     EXPECT_TRUE(reply.ok) << reply.body;
                     std::lock_guard lock(mutex);
                     answered_order.push_back(i);
                     checks.emplace_back(i, submit("get_project", {{"id", id}}));
                     written->set_value();
                   });
    // Reads sent among the writes, not waiting for their replies, still see them.
    after_writes.push_back(submit("get_project", {{"id", id}}));
  }
  for (auto& written : done) ASSERT_EQ(written->get_future().wait_for(kAnswerDeadline), std::future_status::ready);

  std::vector<int> in_order(kWrites);
  std::iota(in_order.begin(), in_order.end(), 1);
  EXPECT_EQ(answered_order, in_order);
  for (const auto& [write, read] : checks) {
    const std::string name = value(read).at("name");
    EXPECT_GE(std::stoi(name.substr(2)), write) << "a read after write " << write << " saw " << name;
  }
  for (int i = 1; i <= kWrites; ++i) {
    const std::string name = value(after_writes[i - 1]).at("name");
    EXPECT_GE(std::stoi(name.substr(2)), i) << "a read sent after write " << i << " saw " << name;
  }
  EXPECT_EQ(value_now("get_project", {{"id", id}}).at("name"), "N-" + std::to_string(kWrites));
}

}  // namespace
}  // namespace nubo
