#pragma once
// Replies too large to hand over in one piece, kept for the page to fetch in
// parts (the host serves them; this is what is kept and for how long). A page
// that never fetches what it asked for, or stops half-way, must not make the
// process grow for its whole life: what is kept is bounded by its total size
// and by how long a reply waits untouched, and the page may let a reply go
// itself when its fetch fails.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nubo::page_operations {

class KeptReplies {
 public:
  using Clock = std::chrono::steady_clock;

  // From this size on a reply is fetched rather than handed over.
  static constexpr std::size_t kFetchFrom = std::size_t{1} << 20;
  // The size of each part fetched: small enough that an answer queued behind
  // one is not noticeably late.
  static constexpr std::size_t kPartSize = std::size_t{512} << 10;
  // The first part is smaller, and handed over in the envelope itself: a
  // reader that needs only the head of a long list (the newest few of
  // thousands) has it with no fetch at all.
  static constexpr std::size_t kFirstPartSize = std::size_t{64} << 10;
  // Where replies are fetched from on the page's origin.
  static constexpr std::string_view kPathPrefix = "/.reply/";
  // The last segment that lets a reply go: "/.reply/<id>/release".
  static constexpr std::string_view kRelease = "release";

  struct Limits {
    // All kept replies together; the newest is kept even when larger alone.
    std::size_t bytes = std::size_t{256} << 20;
    // A page fetches its parts one right after another; a reply untouched
    // this long is one the page will not fetch.
    Clock::duration untouched = std::chrono::seconds(60);
  };

  // One part: a span of the kept text, which it holds alive.
  struct Part {
    std::shared_ptr<const std::string> text;
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  // What a request path asks for and gets.
  struct Fetched {
    enum class Kind { part, released, unknown } kind = Kind::unknown;
    Part part;
  };

  KeptReplies() = default;
  explicit KeptReplies(Limits limits) : limits_(limits) {}

  // Keeps `text` and returns the envelope the page is given instead:
  // {"fetch":"/.reply/<id>","parts":<count>,"first":<part 0 as a string>},
  // whose parts are at "/.reply/<id>/<index>"; part 0 ends on a whole UTF-8
  // character. Older replies are let go past the size bound.
  std::string keep(std::string text, Clock::time_point now);
  // The part a request path names, or the release it asks for. A reply is
  // let go once its last part is given.
  Fetched take(std::string_view request_path, Clock::time_point now);
  // Lets go of every reply untouched for longer than the limit.
  void let_go_untouched(Clock::time_point now);
  // Drops every kept reply: a reloaded page fetches none of them.
  void clear();

  bool empty() const { return kept_.empty(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Kept {
    std::shared_ptr<const std::string> text;
    Clock::time_point touched;
    std::size_t first_end = 0;  // where part 0 ends
  };
  using Map = std::map<std::string, Kept, std::less<>>;

  void erase(Map::iterator found);
  void keep_within_bytes(std::string_view newest);

  Limits limits_;
  Map kept_;
  std::size_t bytes_ = 0;
};

}  // namespace nubo::page_operations
