/*
 * Serves a byte range of a file as a GIO stream whose state is a descriptor, a position and the
 * bytes left. file_span_stream_new fills these in; a read then takes at most what is left, waits
 * at the shared delivery gate, uses pread and moves offset and remaining together. Class init puts
 * the read, close and finalize functions into GObject's tables.
 */
#include "host/file_span_stream.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/os_error.hpp"
#include "host/delivery_gate.hpp"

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

FileSpanStream* as_span(GInputStream* stream) {
  return G_TYPE_CHECK_INSTANCE_CAST(stream, file_span_stream_get_type(), FileSpanStream);
}

gssize read_span(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  FileSpanStream* span = as_span(stream);
  // With 1000 bytes left and a 4096-byte buffer, 1000 are asked for; with none left, the 0 tells
  // GIO the stream has ended, without passing the gate.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, span->remaining));
  if (wanted == 0) return 0;
  stream_delivery_gate().before_sending(wanted);
  for (;;) {
    // Checked after the gate, so a stream cancelled during that wait reads nothing more.
    if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
    const ssize_t got = ::pread(span->fd, buffer, wanted, static_cast<off_t>(span->offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept at once, since the calls below may change errno.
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
  // Both close and finalize come here; -1 makes the second call do nothing.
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
  // Zero is a valid descriptor, so an object not yet filled in must hold -1.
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
