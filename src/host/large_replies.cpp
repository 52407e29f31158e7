#include "host/large_replies.hpp"

#include "core/ids.hpp"

namespace nubo::host {

namespace {

// Unguessable, so no other page in the process can read a reply by its name.
std::string new_reply_id() {
  unsigned char bytes[16];
  secure_random_bytes(bytes, sizeof bytes);
  static const char digits[] = "0123456789abcdef";
  std::string id;
  for (unsigned char byte : bytes) {
    id += digits[byte >> 4];
    id += digits[byte & 0xF];
  }
  return id;
}

}  // namespace

std::string LargeReplies::keep(std::unique_ptr<std::string> text) {
  std::string* owned = text.release();
  // Handed over rather than copied: the GBytes frees the text when the last
  // reader is done with it.
  Bytes bytes(g_bytes_new_with_free_func(
                   owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned),
               &g_bytes_unref);
  std::string id = new_reply_id();
  std::string path = std::string(kPathPrefix) + id;
  kept_.emplace(std::move(id), std::move(bytes));
  return "{\"fetch\":\"" + path + "\"}";
}

std::unique_ptr<GBytes, void (*)(GBytes*)> LargeReplies::take(std::string_view request_path) {
  Bytes none(nullptr, &g_bytes_unref);
  if (request_path.substr(0, kPathPrefix.size()) != kPathPrefix) return none;
  const auto found = kept_.find(request_path.substr(kPathPrefix.size()));
  if (found == kept_.end()) return none;
  Bytes bytes = std::move(found->second);
  kept_.erase(found);
  return bytes;
}

}  // namespace nubo::host
