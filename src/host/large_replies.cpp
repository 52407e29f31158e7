#include "host/large_replies.hpp"

#include <algorithm>
#include <charconv>

#include "core/ids.hpp"

namespace nubo::host {

namespace {

std::size_t part_count(std::size_t size) { return size == 0 ? 1 : (size + LargeReplies::kPartSize - 1) / LargeReplies::kPartSize; }

}  // namespace

std::string LargeReplies::keep(std::unique_ptr<std::string> text) {
  std::string* owned = text.release();
  const std::size_t parts = part_count(owned->size());
  // Handed over rather than copied: the GBytes frees the text when the last
  // part given out is done with.
  Bytes bytes(g_bytes_new_with_free_func(
                  owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned),
              &g_bytes_unref);
  // Unguessable, so no other page in the process can read a reply by its name.
  std::string id = random_hex(16);
  std::string envelope = "{\"fetch\":\"" + std::string(kPathPrefix) + id + "\",\"parts\":" + std::to_string(parts) + "}";
  kept_.emplace(std::move(id), std::move(bytes));
  return envelope;
}

LargeReplies::Bytes LargeReplies::take(std::string_view request_path) {
  Bytes none(nullptr, &g_bytes_unref);
  if (request_path.substr(0, kPathPrefix.size()) != kPathPrefix) return none;
  const std::string_view rest = request_path.substr(kPathPrefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return none;
  std::size_t index = 0;
  const std::string_view digits = rest.substr(slash + 1);
  const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (fault != std::errc() || end != digits.data() + digits.size() || digits.empty()) return none;
  const auto found = kept_.find(rest.substr(0, slash));
  if (found == kept_.end()) return none;
  const std::size_t size = g_bytes_get_size(found->second.get());
  const std::size_t parts = part_count(size);
  if (index >= parts) return none;
  const std::size_t offset = index * kPartSize;
  Bytes part(g_bytes_new_from_bytes(found->second.get(), offset, std::min(kPartSize, size - offset)), &g_bytes_unref);
  if (index + 1 == parts) kept_.erase(found);
  return part;
}

}  // namespace nubo::host
