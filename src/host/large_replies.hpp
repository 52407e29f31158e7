#pragma once
// Replies too large to hand over in one piece. Handed to the page as one
// script value, a list of tens of megabytes held the window for seconds; and
// however it travels, everything the window sends the page goes down one
// line, in order, so a large body sent at once holds up every answer queued
// behind it. Kept here instead, the page fetches it from app://localhost in
// parts, one after another, so at most one part is ever in the line ahead of
// another answer. What is kept, and for how long, is KeptReplies'; this adds
// the GLib side: parts as bytes, and a sweep that lets go of replies left
// untouched even when no other reply comes. Used on the GTK thread only.

#include <glib.h>

#include <memory>
#include <string>
#include <string_view>

#include "page_operations/kept_replies.hpp"

namespace nubo::host {

class LargeReplies {
 public:
  static constexpr std::size_t kFetchFrom = page_operations::KeptReplies::kFetchFrom;
  static constexpr std::string_view kPathPrefix = page_operations::KeptReplies::kPathPrefix;

  using Bytes = std::unique_ptr<GBytes, void (*)(GBytes*)>;
  using Kind = page_operations::KeptReplies::Fetched::Kind;

  struct Fetched {
    Kind kind;
    Bytes bytes;  // the part's, when kind is part
  };

  LargeReplies() = default;
  LargeReplies(const LargeReplies&) = delete;
  LargeReplies& operator=(const LargeReplies&) = delete;
  ~LargeReplies();

  // Keeps `text`; returns the small envelope the page is given instead.
  std::string keep(std::unique_ptr<std::string> text);
  // The part, or the release, a request path names.
  Fetched take(std::string_view request_path);
  // Drops every kept reply: a reloaded page fetches none of them.
  void clear() { kept_.clear(); }

 private:
  static gboolean sweep(gpointer self);
  void sweep_while_kept();

  page_operations::KeptReplies kept_;
  guint sweep_source_ = 0;
};

}  // namespace nubo::host
