// The bridge: the page's calls read, checked and routed, their replies and
// the events handed back on the GTK thread.
#include <atomic>
#include <cstdio>
#include <memory>

#include "host/page_origin.hpp"
#include "host/web_host.hpp"
#include "page_operations/plain_operations.hpp"

namespace nubo::host {

namespace {

constexpr const char* kBridgeRefusalText = "the bridge answers only the application's own page";

// Compares without stopping at the first difference.
bool same_token(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// The reply handle of one page call; answered once, on the GTK thread.
using ReplyHandle = std::shared_ptr<WebKitScriptMessageReply>;

ReplyHandle keep_reply(WebKitScriptMessageReply* reply) {
  return ReplyHandle(webkit_script_message_reply_ref(reply), &webkit_script_message_reply_unref);
}

// The page's script context, kept alive until a later answer is given.
using ScriptContext = std::shared_ptr<GObjectRef<JSCContext>>;

// Handed back as a JS string the page parses: a JS value built here would
// reach the page with its object keys reordered. A large reply is fetched by
// the page instead. Runs on the GTK thread.
void answer(const ReplyHandle& handle, const ScriptContext& context, std::unique_ptr<std::string> text,
            LargeReplies& large) {
  if (text->size() >= LargeReplies::kFetchFrom) text = std::make_unique<std::string>(large.keep(std::move(text)));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, text.get());
  text.release();
  GObjectRef<JSCValue> value = GObjectRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(context->get(), bytes));
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(handle.get(), value.get());
}

// Callable from any thread, once: the envelope is written where the reply is
// made, so the GTK thread only hands the finished text over.
Responder responder_for(JSCValue* message, WebKitScriptMessageReply* reply, LargeReplies& large) {
  ReplyHandle handle = keep_reply(reply);
  auto context = std::make_shared<GObjectRef<JSCContext>>(
      GObjectRef<JSCContext>::share(jsc_value_get_context(message)));
  auto answered = std::make_shared<std::atomic_flag>();
  return [handle, context, answered, &large](Reply result) {
    if (answered->test_and_set()) return;
    // Shared only to fit a copyable work item; moved out, not copied, on arrival.
    auto text = std::make_shared<std::string>(reply_envelope(std::move(result)));
    run_on_main_thread([handle, context, text, &large] {
      answer(handle, context, std::make_unique<std::string>(std::move(*text)), large);
    });
  };
}

}  // namespace

gboolean WebHost::on_ipc_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* host = static_cast<WebHost*>(self);
  // Read with its length, so a NUL inside the text cannot cut it short.
  std::string request;
  if (GBytes* bytes = jsc_value_to_string_as_bytes(message)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (data != nullptr) request.assign(data, size);
    g_bytes_unref(bytes);
  }
  host->handle_ipc(request, responder_for(message, reply, host->large_replies_));
  return TRUE;
}

// The page's call, read; a reply with the reason when it cannot be.
std::optional<Json> WebHost::read_call(const std::string& text, const Responder& respond) const {
  // The JSON reader would stop at a NUL as at the end of the text; no valid call holds one.
  if (text.find('\0') != std::string::npos) {
    respond(Reply{false, "cannot read the page's call: it holds a NUL byte"});
    return std::nullopt;
  }
  if (const std::string fault = json_depth_fault(text); !fault.empty()) {
    respond(Reply{false, "invalid arguments: " + fault});
    return std::nullopt;
  }
  Json call;
  try {
    call = Json::parse(text);
  } catch (const Json::exception& error) {
    respond(Reply{false, std::string("cannot read the page's call: ") + error.what()});
    return std::nullopt;
  }
  const Json* token = call.is_object() && call.contains("token") ? &call["token"] : nullptr;
  if (!from_app_origin() || token == nullptr || !token->is_string() ||
      !same_token(token->get<std::string>(), bridge_token_)) {
    respond(Reply{false, kBridgeRefusalText});
    return std::nullopt;
  }
  return call;
}

void WebHost::handle_ipc(const std::string& text, const Responder& respond) {
  std::optional<Json> read = read_call(text, respond);
  if (!read) return;
  Json& call = *read;
  if (!first_message_seen_) {
    first_message_seen_ = true;
#ifdef NUBO_E2E
    std::fprintf(stderr, "nubo-e2e: first ipc message\n");
#endif
  }
  if (!page_listening_) {
    page_listening_ = true;
#ifdef NUBO_E2E
    std::fprintf(stderr, "nubo-e2e: page listening\n");
#endif
    for (auto& [event, payload] : std::exchange(held_events_, {})) deliver_event(event, payload);
  }

  const Json& name = call.is_object() ? call.value("cmd", Json()) : Json();
  if (!name.is_string()) {
    respond(Reply{false, "cannot read the page's call: no command name"});
    return;
  }
  std::string command = name.get<std::string>();
  Json arguments = call.contains("args") ? std::move(call["args"]) : Json::object();
  route_call(std::move(command), std::move(arguments), respond);
}

// Only what needs GTK runs here, at once; commands and file operations go to
// the lane, which runs them one after another in arrival order, as the page
// expects, while the window keeps answering. Reads run beside the lane, so
// long work in it holds none of them up.
void WebHost::route_call(std::string command, Json arguments, const Responder& respond) {
  const std::string& label = context_.windows.front().label;
  if (command.rfind("plugin:", 0) == 0) {
    if (HostOperations::needs_window(command)) {
      respond(operations_->run(command, arguments, label));
      return;
    }
    const Lane lane = page_operations::only_reads(command) ? Lane::Beside : Lane::Ordered;
    const bool long_work = runs_long(command);
    lanes_.submit(
        lane,
        [this, command = std::move(command), arguments = std::move(arguments), respond, &label] {
          respond(operations_->run(command, arguments, label));
        },
        long_work);
    return;
  }
  submit_command(lanes_, *dispatcher_, std::move(command), std::move(arguments), respond);
}

void WebHost::emit(const std::string& event, const Json& payload) {
  run_on_main_thread([this, event, payload] {
    if (page_listening_) {
      deliver_event(event, payload);
    } else {
      held_events_.emplace_back(event, payload);
    }
  });
}

void WebHost::deliver_event(const std::string& event, const Json& payload) {
  const std::string script = "window.__nuboEvent && window.__nuboEvent(" + Json(event).dump(-1, ' ', true) + ", " +
                             payload.dump(-1, ' ', true) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace nubo::host
