// Command dispatch: name matching, argument reading and its exact error texts,
// reply forms, the task pool, and the database slot.

#include <gtest/gtest.h>

#include <future>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

// A small table of commands shaped like the real ones.
CommandRegistry sample_registry() {
  // The third field of an entry is "state" or "app" for just those bodies below that touch
  // call.state or call.app, and empty for the rest.
  CommandRegistry registry;
  registry.add({"echo_args", {"name", "notes", "flag", "active"}, {}, RunsOn::EventLoop, [](Invocation& call) {
                  // The reads run in the order name, notes, flag, active, and the first one that
                  // fails decides the error. The argument table below relies on this: for an empty
                  // object both name and flag are missing, yet the text names name.
                  Json reply = Json::object();
                  reply["name"] = call.args.text("name");
                  const auto notes = call.args.optional_text("notes");
                  reply["notes"] = notes ? Json(*notes) : Json();
                  reply["flag"] = call.args.boolean("flag");
                  const auto active = call.args.optional_bool("active");
                  reply["active"] = active ? Json(*active) : Json();
                  return reply;
                }});
  registry.add({"list_ids", {"trackIds"}, {}, RunsOn::EventLoop, [](Invocation& call) {
                  // read_string runs on the elements, so for ["a", 7] the message describes the
                  // integer 7 while the key it is filed under stays trackIds.
                  return Json(call.args.list("trackIds", read_string));
                }});
  registry.add({"no_value", {}, {}, RunsOn::EventLoop, [](Invocation&) { return Json(); }});
  // The inner lambda needs an opened database. The fixture leaves the slot empty, so "opened" is
  // never the answer in these tests.
  registry.add({"needs_db", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return with_database(call.state, [](db::DatabaseHandle&) { return Json("opened"); });
                }});
  // Neither 0xff nor 0xfe can occur in UTF-8. Building the Json value still succeeds; the failure
  // comes later, when the reply is written out as text.
  registry.add({"bad_text", {}, {}, RunsOn::EventLoop, [](Invocation&) { return Json(std::string("\xff\xfe")); }});
  // The id is read before the event is emitted, so a call without id fails with an argument error
  // and leaves no task_ran event behind.
  registry.add({"slow_task", {"id"}, {"app"}, RunsOn::TaskPool, [](Invocation& call) {
                  call.app.emit("task_ran", Json(call.args.text("id")));
                  return Json(call.args.text("id"));
                }});
  return registry;
}

class DispatchTest : public ::testing::Test {
 protected:
  // Turns the callback form of dispatch into a blocking call, so that event loop and task pool
  // commands can be tested alike. The callback holds a reference to a promise on this stack frame,
  // which stays valid because the function waits for the answer before it returns.
  Reply call(const std::string& name, const Json& args) {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    if (!dispatcher_.dispatch(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); })) {
      // A false result means the name was not found and no answer will come. Waiting on the future
      // here would block forever, so the reply is built on the spot.
      return Reply{false, command_not_found_text(name)};
    }
    return future.get();
  }

  // The dispatcher is built from the four members above it, so it has to stay last: members are
  // constructed in declaration order and destroyed in reverse, which also ends the pool before the
  // app and state its tasks use.
  CommandRegistry registry_ = sample_registry();
  AppState state_;
  testing::RecordingApp app_;
  TaskPool pool_{2};
  Dispatcher dispatcher_{registry_, state_, app_, pool_};
};

TEST_F(DispatchTest, UnknownNamesAreNotFound) {
  // Near misses of echo_args: a shortened name, changed case and a trailing space must not match.
  // The empty name gives "Command  not found" with two spaces.
  for (const std::string name : {"echo_arg", "Echo_args", "echo_args ", "", "ECHO_ARGS"}) {
    const Reply reply = call(name, Json::object());
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, "Command " + name + " not found");
  }
}

TEST_F(DispatchTest, ArgumentErrorsNameTheFirstFailingKey) {
  struct Case {
    const char* description;
    Json args;
    const char* expected;
  };
  // A braced list becomes an object only when its elements are all pairs that start with a string.
  // So {{"name", 5}} is an object, while the inner {"a", 7} stays an array of two elements.
  const Case cases[] = {
      {"missing required text", Json::object(),
       "invalid args `name` for command `echo_args`: command echo_args missing required key name"},
      {"not an object at all", Json::array(),
       "invalid args `name` for command `echo_args`: command echo_args missing required key name"},
      {"null for required text", {{"name", nullptr}, {"flag", true}},
       "invalid args `name` for command `echo_args`: invalid type: null, expected a string"},
      {"number for text", {{"name", 5}, {"flag", true}},
       "invalid args `name` for command `echo_args`: invalid type: integer `5`, expected a string"},
      {"float for text", {{"name", 1.5}}, "invalid args `name` for command `echo_args`: invalid type: floating point `1.5`, expected a string"},
      {"array for text", {{"name", Json::array()}}, "invalid args `name` for command `echo_args`: invalid type: sequence, expected a string"},
      {"object for text", {{"name", Json::object()}}, "invalid args `name` for command `echo_args`: invalid type: map, expected a string"},
      {"wrong optional text", {{"name", "a"}, {"notes", false}, {"flag", true}},
       "invalid args `notes` for command `echo_args`: invalid type: boolean `false`, expected a string"},
      {"missing required bool", {{"name", "a"}},
       "invalid args `flag` for command `echo_args`: command echo_args missing required key flag"},
      {"string for bool", {{"name", "a"}, {"flag", "yes"}},
       "invalid args `flag` for command `echo_args`: invalid type: string \"yes\", expected a boolean"},
      {"string for optional bool", {{"name", "a"}, {"flag", true}, {"active", "yes"}},
       "invalid args `active` for command `echo_args`: invalid type: string \"yes\", expected a boolean"},
      {"quotes escaped in the found text", {{"name", "a"}, {"flag", "say \"hi\"\n"}},
       "invalid args `flag` for command `echo_args`: invalid type: string \"say \\\"hi\\\"\\n\", expected a boolean"},
      {"list that is not an array", {{"trackIds", "a"}},
       "invalid args `trackIds` for command `list_ids`: invalid type: string \"a\", expected a sequence"},
      {"list with a bad element", {{"trackIds", {"a", 7}}},
       "invalid args `trackIds` for command `list_ids`: invalid type: integer `7`, expected a string"},
  };
  for (const auto& c : cases) {
    // contains answers false for a value that is not an object, so the bare array case goes to
    // echo_args as well.
    const std::string command = c.args.contains("trackIds") ? "list_ids" : "echo_args";
    const Reply reply = call(command, c.args);
    EXPECT_FALSE(reply.ok) << c.description;
    EXPECT_EQ(reply.body, c.expected) << c.description;
  }
}

TEST_F(DispatchTest, RepliesAreCompactJsonInFieldOrder) {
  // The arguments come as zzz, flag, name, notes, but the reply must follow the order in which the
  // body assigns its fields. A Json type that sorted its keys would put active first and fail
  // here.
  const Reply reply = call("echo_args", {{"zzz", 1}, {"flag", true}, {"name", "Ann"}, {"notes", nullptr}});
  ASSERT_TRUE(reply.ok) << reply.body;
  // Null and absent optionals read alike; unknown keys are ignored.
  EXPECT_EQ(reply.body, R"({"name":"Ann","notes":null,"flag":true,"active":null})");
  EXPECT_EQ(call("echo_args", {{"name", "Ann"}, {"flag", false}}).body,
            R"({"name":"Ann","notes":null,"flag":false,"active":null})");
  // An empty list is a valid value, distinct from a missing key.
  EXPECT_EQ(call("list_ids", {{"trackIds", Json::array()}}).body, "[]");
}

TEST_F(DispatchTest, BodyWithoutValueAnswersNull) {
  const Reply reply = call("no_value", Json::object());
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body, "null");
}

TEST_F(DispatchTest, UnwritableResultIsRejectedWithTheWriterText) {
  const Reply reply = call("bad_text", Json::object());
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.body.find("invalid UTF-8"), std::string::npos) << reply.body;
}

// A success body is already JSON and is placed behind "ok" untouched, so b stays before a and é
// stays raw. A failure body is plain text and must be made into a JSON string, with quotes,
// newlines and non-ASCII characters escaped.
TEST(ReplyEnvelope, WrapsASuccessAsIsAndEscapesAFailure) {
  struct Case {
    Reply reply;
    const char* expected;
  };
  const Case cases[] = {
      {{true, R"({"b":1,"a":"é"})"}, R"({"ok":{"b":1,"a":"é"}})"},
      {{true, "null"}, R"({"ok":null})"},
      {{false, "Track \"x\" not found\né"}, R"({"error":"Track \"x\" not found\n\u00e9"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_envelope(c.reply), c.expected);

  // A long reply with room behind it is wrapped in its own buffer.
  Reply long_reply{true, "[" + std::string(1 << 20, '1') + "]"};
  // The wrapping adds seven bytes, six for {"ok": in front and one for the closing brace, so 64
  // spare bytes are enough. The pointer is taken after reserve, because reserve may move the text.
  long_reply.body.reserve(long_reply.body.size() + 64);
  const char* buffer = long_reply.body.data();
  const std::string wrapped = reply_envelope(std::move(long_reply));
  EXPECT_EQ(wrapped.data(), buffer);
  EXPECT_EQ(wrapped.substr(0, 8), R"({"ok":[1)");
  EXPECT_EQ(wrapped.substr(wrapped.size() - 3), "1]}");
}

TEST_F(DispatchTest, DatabaseCommandsWaitForInitDatabase) {
  const Reply reply = call("needs_db", Json::object());
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Database not initialized");
}

TEST_F(DispatchTest, TaskPoolCommandsAnswerFromAWorker) {
  // The call returns only once the worker has answered, and the body emits its event before it
  // returns, so the event is already recorded when the checks below read it.
  const Reply reply = call("slow_task", {{"id", "job-1"}});
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body, "\"job-1\"");
  ASSERT_EQ(app_.events().size(), 1u);
  EXPECT_EQ(app_.events()[0].first, "task_ran");
  // Argument errors on the pool read the same way.
  EXPECT_EQ(call("slow_task", Json::object()).body,
            "invalid args `id` for command `slow_task`: command slow_task missing required key id");
}

TEST(DatabaseSlot, FatalFailureWhileHeldPoisonsTheSlot) {
  testing::TempDir dir;
  AppState state;
  // The lock is held by a temporary that ends with this statement, which lets the with_database
  // calls below take the slot themselves.
  state.db->lock()->emplace(db::DatabaseHandle{dir.path() / "a.db", db::Connection::open(dir.path() / "a.db")});
  // An ordinary failure leaves the slot usable.
  EXPECT_THROW(with_database(state, [](db::DatabaseHandle&) -> int { throw CommandError("no"); }), CommandError);
  EXPECT_EQ(with_database(state, [](db::DatabaseHandle&) { return 1; }), 1);

  // A FatalError still reaches the caller as it was thrown, but it also marks the slot. From then
  // on even a body that would simply return 1 is refused with a FatalError.
  EXPECT_THROW(with_database(state, [](db::DatabaseHandle&) -> int { throw FatalError("boom"); }), FatalError);
  EXPECT_TRUE(state.db->is_poisoned());
  EXPECT_THROW(with_database(state, [](db::DatabaseHandle&) { return 1; }), FatalError);
}

}  // namespace
}  // namespace nubo
