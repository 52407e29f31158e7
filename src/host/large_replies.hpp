#pragma once
// Replies too large to hand over in one piece on the window's thread. Handing
// a list of tens of megabytes to the page as one script value copies and
// converts it there, holding the window for seconds; kept here instead, the
// page fetches it from app://localhost, and the web view pulls it in small
// pieces between the window's other work. Used on the GTK thread only.

#include <glib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nubo::host {

class LargeReplies {
 public:
  // From this size on a reply is fetched rather than handed over.
  static constexpr std::size_t kFetchFrom = std::size_t{1} << 20;
  // Where replies are fetched from on the page's origin.
  static constexpr std::string_view kPathPrefix = "/.reply/";

  // Keeps `text` for one fetch; returns the small envelope the page is given
  // instead: {"fetch":"/.reply/<id>"}.
  std::string keep(std::unique_ptr<std::string> text);
  // The reply kept under a request path, given out once; none when unknown.
  std::unique_ptr<GBytes, void (*)(GBytes*)> take(std::string_view request_path);
  // Drops every kept reply: a reloaded page fetches none of them.
  void clear() { kept_.clear(); }
  std::size_t size() const { return kept_.size(); }

 private:
  using Bytes = std::unique_ptr<GBytes, void (*)(GBytes*)>;
  std::map<std::string, Bytes, std::less<>> kept_;
};

}  // namespace nubo::host
