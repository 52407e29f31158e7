#pragma once
// Replies too large to hand over in one piece. Handed to the page as one
// script value, a list of tens of megabytes held the window for seconds; and
// however it travels, everything the window sends the page goes down one
// line, in order, so a large body sent at once holds up every answer queued
// behind it. Kept here instead, the page fetches it from app://localhost in
// parts, one after another, so at most one part is ever in the line ahead of
// another answer. Used on the GTK thread only.

#include <glib.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace nubo::host {

class LargeReplies {
 public:
  // From this size on a reply is fetched rather than handed over.
  static constexpr std::size_t kFetchFrom = std::size_t{1} << 20;
  // The size of each part fetched: small enough that an answer queued behind
  // one is not noticeably late.
  static constexpr std::size_t kPartSize = std::size_t{512} << 10;
  // Where replies are fetched from on the page's origin.
  static constexpr std::string_view kPathPrefix = "/.reply/";

  using Bytes = std::unique_ptr<GBytes, void (*)(GBytes*)>;

  // Keeps `text` until its last part is fetched; returns the small envelope
  // the page is given instead: {"fetch":"/.reply/<id>","parts":<count>}, whose
  // parts are at "/.reply/<id>/<index>".
  std::string keep(std::unique_ptr<std::string> text);
  // The part a request path names; none when unknown. The reply is let go
  // once its last part is given.
  Bytes take(std::string_view request_path);
  // Drops every kept reply: a reloaded page fetches none of them.
  void clear() { kept_.clear(); }

 private:
  std::map<std::string, Bytes, std::less<>> kept_;
};

}  // namespace nubo::host
