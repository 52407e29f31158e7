#include "host/file_span_stream.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/os_error.hpp"

namespace nubo::host {

namespace {

struct FileSpanStream {
  GInputStream parent;
  int fd;
  std::uint64_t offset;
  std::uint64_t remaining;
};

struct FileSpanStreamClass {
  GInputStreamClass parent_class;
};

GType file_span_stream_get_type();

G_DEFINE_TYPE(FileSpanStream, file_span_stream, G_TYPE_INPUT_STREAM)

// Every span together is read at most this fast. WebKit forwards each piece
// to the page as soon as it is read, with nothing to hold it back when the
// page takes them more slowly, so with forty streams at once the queue between
// the two grew by hundreds of MiB. Audio plays at well under 1 MiB/s.
class ReadPace {
 public:
  static constexpr double kBytesPerSecond = 64.0 * 1024 * 1024;
  // A quiet moment lets this much through at once.
  static constexpr std::chrono::milliseconds kBurst{100};

  void wait_for(std::size_t bytes) {
    using Clock = std::chrono::steady_clock;
    const auto cost = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bytes / kBytesPerSecond));
    Clock::time_point start;
    {
      std::lock_guard lock(mutex_);
      const Clock::time_point now = Clock::now();
      start = std::max(next_free_, now - kBurst);
      next_free_ = start + cost;
      if (start <= now) return;
    }
    std::this_thread::sleep_until(start);
  }

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::time_point next_free_{};
};

ReadPace& read_pace() {
  static ReadPace pace;
  return pace;
}

FileSpanStream* as_span(GInputStream* stream) {
  return G_TYPE_CHECK_INSTANCE_CAST(stream, file_span_stream_get_type(), FileSpanStream);
}

gssize read_span(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  FileSpanStream* span = as_span(stream);
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, span->remaining));
  if (wanted == 0) return 0;
  read_pace().wait_for(wanted);
  for (;;) {
    if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
    const ssize_t got = ::pread(span->fd, buffer, wanted, static_cast<off_t>(span->offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int cause = errno;
      g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(cause), os_error_text(cause).c_str());
      return -1;
    }
    // A file cut short since it was measured ends the body early rather than padding it.
    if (got == 0) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the file became shorter while it was read");
      return -1;
    }
    span->offset += static_cast<std::uint64_t>(got);
    span->remaining -= static_cast<std::uint64_t>(got);
    return got;
  }
}

void close_file(FileSpanStream* span) {
  if (span->fd >= 0) ::close(span->fd);
  span->fd = -1;
}

gboolean close_span(GInputStream* stream, GCancellable*, GError**) {
  close_file(as_span(stream));
  return TRUE;
}

void finalize_span(GObject* object) {
  close_file(as_span(G_INPUT_STREAM(object)));
  G_OBJECT_CLASS(file_span_stream_parent_class)->finalize(object);
}

void file_span_stream_class_init(FileSpanStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize_span;
  G_INPUT_STREAM_CLASS(type)->read_fn = read_span;
  G_INPUT_STREAM_CLASS(type)->close_fn = close_span;
}

void file_span_stream_init(FileSpanStream* span) {
  span->fd = -1;
  span->offset = 0;
  span->remaining = 0;
}

}  // namespace

GInputStream* file_span_stream_new(UniqueFd file, std::uint64_t start, std::uint64_t length) {
  auto* stream = static_cast<GInputStream*>(g_object_new(file_span_stream_get_type(), nullptr));
  FileSpanStream* span = as_span(stream);
  span->fd = file.release();
  span->offset = start;
  span->remaining = length;
  return stream;
}

}  // namespace nubo::host
