#pragma once
// The window, its web view, the page scheme and the bridge to the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "context/application_context.hpp"
#include "contract/app_handle.hpp"
#include "contract/dispatcher.hpp"
#include "host/glib_util.hpp"
#include "host/host_operations.hpp"

namespace nubo::host {

class WebHost : public AppHandle {
 public:
  explicit WebHost(const ApplicationContext& context);
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Registers the schemes and the bridge; call before creating the window.
  void prepare(Dispatcher& dispatcher);
  // Creates the one window from the context and loads the start page.
  void create_window();

  void emit(const std::string& event, const Json& payload) override;
  [[noreturn]] void exit(int code) override;

 private:
  static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_ipc_message(WebKitUserContentManager* manager, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void handle_ipc(const std::string& text, const Responder& respond);
  void deliver_event(const std::string& event, const Json& payload);
  bool from_app_origin() const;

  const ApplicationContext& context_;
  Dispatcher* dispatcher_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  GObjectRef<WebKitUserContentManager> content_manager_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<HostOperations> operations_;
  bool page_listening_ = false;
  bool first_message_seen_ = false;
  std::vector<std::pair<std::string, Json>> held_events_;
};

}  // namespace nubo::host
