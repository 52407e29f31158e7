#include "page_operations/kept_replies.hpp"

#include <algorithm>
#include <charconv>

#include "core/ids.hpp"
#include "core/json_read.hpp"

namespace nubo::page_operations {

namespace {

constexpr std::size_t kFirst = KeptReplies::kFirstPartSize;
constexpr std::size_t kRest = KeptReplies::kPartSize;

// The first part goes inside the envelope as text of its own, so it ends on a
// whole character: at most three bytes short of its size in UTF-8.
std::size_t first_part_end(std::string_view text) {
  std::size_t end = std::min(text.size(), kFirst);
  const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  for (int back = 0; back < 3 && end > 0 && end < text.size() && continues(end); ++back) --end;
  return end;
}

std::size_t part_count(std::size_t size, std::size_t first_end) {
  return size <= first_end ? 1 : 1 + (size - first_end + kRest - 1) / kRest;
}

// Where part `index` begins.
std::size_t part_offset(std::size_t index, std::size_t first_end) {
  return index == 0 ? 0 : first_end + (index - 1) * kRest;
}

std::optional<std::size_t> part_index(std::string_view digits) {
  std::size_t index = 0;
  const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (digits.empty() || fault != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

}  // namespace

std::string KeptReplies::keep(std::string text, Clock::time_point now) {
  let_go_untouched(now);
  const std::size_t first_end = first_part_end(text);
  const std::size_t parts = part_count(text.size(), first_end);
  // Unguessable, so no other page in the process can read a reply by its name.
  std::string id = random_hex(16);
  // The first part rides along: a reader of the list's head needs no fetch at all.
  const std::string first = Json(std::string_view(text).substr(0, first_end)).dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string envelope = "{\"fetch\":\"" + std::string(kPathPrefix) + id + "\",\"parts\":" + std::to_string(parts) +
                         ",\"first\":" + first + "}";
  bytes_ += text.size();
  const auto kept =
      kept_.emplace(std::move(id), Kept{std::make_shared<const std::string>(std::move(text)), now, first_end});
  keep_within_bytes(kept.first->first);
  return envelope;
}

KeptReplies::Fetched KeptReplies::take(std::string_view request_path, Clock::time_point now) {
  let_go_untouched(now);
  Fetched fetched;
  if (request_path.substr(0, kPathPrefix.size()) != kPathPrefix) return fetched;
  const std::string_view rest = request_path.substr(kPathPrefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return fetched;
  const std::string_view last = rest.substr(slash + 1);
  const auto found = kept_.find(rest.substr(0, slash));
  if (last == kRelease) {
    // Released or already gone: either way nothing is kept for it.
    if (found != kept_.end()) erase(found);
    fetched.kind = Fetched::Kind::released;
    return fetched;
  }
  const std::optional<std::size_t> index = part_index(last);
  if (!index || found == kept_.end()) return fetched;
  const std::size_t size = found->second.text->size();
  const std::size_t first_end = found->second.first_end;
  const std::size_t parts = part_count(size, first_end);
  if (*index >= parts) return fetched;
  const std::size_t offset = part_offset(*index, first_end);
  fetched.kind = Fetched::Kind::part;
  fetched.part = Part{found->second.text, offset, *index == 0 ? first_end : std::min(kRest, size - offset)};
  found->second.touched = now;
  if (*index + 1 == parts) erase(found);
  return fetched;
}

void KeptReplies::let_go_untouched(Clock::time_point now) {
  for (auto it = kept_.begin(); it != kept_.end();) {
    const auto next = std::next(it);
    if (now - it->second.touched > limits_.untouched) erase(it);
    it = next;
  }
}

void KeptReplies::clear() {
  kept_.clear();
  bytes_ = 0;
}

void KeptReplies::erase(Map::iterator found) {
  bytes_ -= found->second.text->size();
  kept_.erase(found);
}

// The replies touched longest ago go first: a page still fetching one keeps
// touching it.
void KeptReplies::keep_within_bytes(std::string_view newest) {
  while (bytes_ > limits_.bytes && kept_.size() > 1) {
    auto oldest = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first == newest) continue;
      if (oldest == kept_.end() || it->second.touched < oldest->second.touched) oldest = it;
    }
    erase(oldest);
  }
}

}  // namespace nubo::page_operations
