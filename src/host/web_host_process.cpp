// The page's web process ending: reloaded once, then a message in its place.
#include <cstdio>
#include <string>

#include "host/web_host.hpp"

namespace nubo::host {

namespace {

std::string termination_reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "the page's process crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "the page's process ran out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the page's process was ended";
  }
  return "the page's process ended";
}

}  // namespace

void WebHost::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* host = static_cast<WebHost*>(self);
  const std::string why = termination_reason_text(reason);
  host->page_listening_ = false;
  // Once is bad luck; a page that dies again would only die in a loop.
  if (++host->web_process_ends_ == 1) {
#ifdef NUBO_E2E
    std::fprintf(stderr, "nubo-e2e: web process ended (%s), reloading\n", why.c_str());
#endif
    // A reload would find no document: the start page was handed over, not fetched.
    host->load_start_page();
    return;
  }
#ifdef NUBO_E2E
  std::fprintf(stderr, "nubo-e2e: web process ended again (%s), showing the message\n", why.c_str());
#endif
  host->show_failure_message("Nubo's window stopped working: " + why +
                             ", again after a reload. Please close Nubo and start it again; "
                             "if this keeps happening, check that the disk has free space.");
}

}  // namespace nubo::host
