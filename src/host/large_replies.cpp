#include "host/large_replies.hpp"

namespace nubo::host {

namespace {

using Clock = page_operations::KeptReplies::Clock;

// How often untouched replies are looked for while any is kept.
constexpr guint kSweepSeconds = 10;

}  // namespace

LargeReplies::~LargeReplies() {
  if (sweep_source_ != 0) g_source_remove(sweep_source_);
}

std::string LargeReplies::keep(std::unique_ptr<std::string> text) {
  std::string envelope = kept_.keep(std::move(*text), Clock::now());
  sweep_while_kept();
  return envelope;
}

LargeReplies::Fetched LargeReplies::take(std::string_view request_path) {
  page_operations::KeptReplies::Fetched fetched = kept_.take(request_path, Clock::now());
  Fetched answer{fetched.kind, Bytes(nullptr, &g_bytes_unref)};
  if (fetched.kind != Kind::part) return answer;
  // The part's bytes hold the kept text alive, not a copy of it, until WebKit
  // is done with them.
  auto* holder = new std::shared_ptr<const std::string>(std::move(fetched.part.text));
  answer.bytes.reset(g_bytes_new_with_free_func(
      (*holder)->data() + fetched.part.offset, fetched.part.size,
      [](gpointer held) { delete static_cast<std::shared_ptr<const std::string>*>(held); }, holder));
  return answer;
}

void LargeReplies::sweep_while_kept() {
  if (sweep_source_ == 0 && !kept_.empty()) sweep_source_ = g_timeout_add_seconds(kSweepSeconds, &sweep, this);
}

gboolean LargeReplies::sweep(gpointer self) {
  auto* replies = static_cast<LargeReplies*>(self);
  replies->kept_.let_go_untouched(Clock::now());
  if (!replies->kept_.empty()) return G_SOURCE_CONTINUE;
  replies->sweep_source_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace nubo::host
