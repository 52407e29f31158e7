/*
 * Turns time points into UTC text and supplies the current time in that form. now_rfc3339 calls
 * the function held in clock_source, which set_clock_source swaps atomically, so the clock can
 * change while other threads read it.
 */
#include "core/clock.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace nubo {

namespace {

std::string fraction_text(long long nanos) {
  if (nanos == 0) return "";
  char digits[32];
  // Tries the shortest form first: 120'000'000 gives ".120", 5'000 gives ".000005" and 1'500 gives
  // ".000001500".
  if (nanos % 1'000'000 == 0) {
    std::snprintf(digits, sizeof digits, ".%03lld", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    std::snprintf(digits, sizeof digits, ".%06lld", nanos / 1'000);
  } else {
    std::snprintf(digits, sizeof digits, ".%09lld", nanos);
  }
  return digits;
}

}  // namespace

std::string to_rfc3339(SystemTime time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
  auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  auto nanos = (since_epoch - seconds).count();
  if (nanos < 0) {  // times before 1970 round the seconds down
    // The cast cuts toward zero: 0.25 s before 1970 is 0 s and -250'000'000 ns, which becomes -1 s
    // and 750'000'000 ns.
    seconds -= std::chrono::seconds(1);
    nanos += 1'000'000'000;
  }
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return std::string(text) + fraction_text(nanos) + "+00:00";
}

namespace {

SystemTime system_now() { return std::chrono::system_clock::now(); }

std::atomic<ClockSource> clock_source{system_now};

}  // namespace

std::string now_rfc3339() { return to_rfc3339(clock_source.load()()); }

ClockSource set_clock_source(ClockSource source) { return clock_source.exchange(source); }

}  // namespace nubo
