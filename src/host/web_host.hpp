#pragma once
// The window and its web view. Its work is spread by concern: web_host.cpp
// (the window), web_host_navigation.cpp (the page and asset schemes, the
// navigation policy), web_host_bridge.cpp (the page's calls and events),
// web_host_process.cpp (the web process ending).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/application_context.hpp"
#include "contract/app_handle.hpp"
#include "contract/call_lanes.hpp"
#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "host/glib_util.hpp"
#include "host/host_operations.hpp"
#include "host/large_replies.hpp"
#include "page_operations/asset_paths.hpp"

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
  // The window made by create_window.
  GtkWindow* window() const { return GTK_WINDOW(window_); }

  // What every end of the process runs first: the wait for unfinished work.
  void before_exit(std::function<void()> wait) { before_exit_ = std::move(wait); }
  // Runs on the GTK thread as each load of the page begins, the first one and every reload.
  void on_page_load(std::function<void()> begun) { page_load_begun_ = std::move(begun); }

  void emit(const std::string& event, const Json& payload) override;
  // Ends the process once `before_exit` has run.
  [[noreturn]] void exit(int code) override;

 private:
  static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
  void serve_large_reply(WebKitURISchemeRequest* request);
  static gboolean on_ipc_message(WebKitUserContentManager* manager, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  void load_start_page();
  void show_failure_message(const std::string& text);
  void handle_ipc(const std::string& text, const Responder& respond);
  void route_call(std::string command, Json arguments, const Responder& respond);
  std::optional<Json> read_call(const std::string& text, const Responder& respond) const;
  void deliver_event(const std::string& event, const Json& payload);
  bool from_app_origin() const;
  bool asset_request_from_our_page(WebKitURISchemeRequest* request) const;

  const ApplicationContext& context_;
  // A secret made at each start; only our page's top frame is handed it.
  const std::string bridge_token_;
  Dispatcher* dispatcher_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  GObjectRef<WebKitUserContentManager> content_manager_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* column_ = nullptr;
  std::string start_address_;
  int web_process_ends_ = 0;
  std::unique_ptr<HostOperations> operations_;
  bool page_listening_ = false;
  bool first_message_seen_ = false;
  std::vector<std::pair<std::string, Json>> held_events_;
  LargeReplies large_replies_;
  std::function<void()> before_exit_;
  std::function<void()> page_load_begun_;
  // The page's calls that need no window: one lane in arrival order, the
  // reads beside it.
  static constexpr std::size_t kReadsAtOnce = 4;
  CallLanes lanes_{kReadsAtOnce};
};

}  // namespace nubo::host
