#include "host/website_data.hpp"

#include <exception>
#include <string>

#include "core/paths.hpp"
#include "host/glib_util.hpp"

namespace nubo::host {

namespace {

// WebKit keeps website data only where it is given a folder; without one the
// page's local storage would be lost at every start.
GObjectRef<WebKitWebsiteDataManager> make_data_manager() {
  std::string folder;
  try {
    folder = (app_data_dir() / "webview").string();
  } catch (const std::exception&) {
    return GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  }
  const std::string cache = folder + "/cache";
  return GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr));
}

}  // namespace

WebKitWebContext* application_web_context() {
  static const GObjectRef<WebKitWebContext> context = [] {
    const GObjectRef<WebKitWebsiteDataManager> data = make_data_manager();
    return GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data.get()));
  }();
  return context.get();
}

}  // namespace nubo::host
