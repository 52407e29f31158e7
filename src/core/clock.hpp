#pragma once
// Stored times: UTC, RFC 3339, "+00:00", a fraction only when it is not zero.

#include <chrono>
#include <string>

namespace nubo {

using SystemTime = std::chrono::system_clock::time_point;

// Formats a time point; the fraction has 3, 6 or 9 digits, the fewest that
// hold it exactly, and is left out when the sub-second part is zero.
std::string to_rfc3339(SystemTime time);

// The current time as stored text. A command reads it once and reuses it.
std::string now_rfc3339();

// Where now_rfc3339 reads the time: the system clock unless a test sets a
// clock of its own. Returns the source it replaces.
using ClockSource = SystemTime (*)();
ClockSource set_clock_source(ClockSource source);

}  // namespace nubo
