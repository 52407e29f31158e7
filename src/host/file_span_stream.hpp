#pragma once
// A GInputStream over one span of an open file, read by position in pieces as
// the reader asks: however large the span, nothing more than the reader's
// buffer is held, and no thread waits on it.

#include <gio/gio.h>

#include <cstdint>

#include "core/unique_fd.hpp"

namespace nubo::host {

// The stream over `length` bytes of `file` from `start`; it owns the file and
// closes it with the stream. The caller owns the returned reference. Reads
// run where GIO runs them (a worker thread for asynchronous reads).
GInputStream* file_span_stream_new(UniqueFd file, std::uint64_t start, std::uint64_t length);

}  // namespace nubo::host
