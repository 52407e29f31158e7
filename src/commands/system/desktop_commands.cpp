/*
 * Binds four page commands to the tab state and desktop functions, with lambdas that unpack the
 * arguments and wrap the result as Json. Commands with nothing to report answer null.
 */
#include "commands/system/desktop_commands.hpp"

#include "commands/system/desktop.hpp"
#include "commands/system/tab_state.hpp"

namespace nubo {

void register_desktop_commands(CommandRegistry& registry) {
  registry.add({"load_tabs_state", {}, {"app"}, RunsOn::EventLoop, [](Invocation&) {
                  const std::optional<std::string> tabs = load_tabs_state();
                  // The saved text goes out as one JSON string, not parsed; null means no file was
                  // found.
                  return tabs ? Json(*tabs) : Json();
                }, Lane::Beside});
  registry.add({"save_tabs_state", {"tabs"}, {"app"}, RunsOn::TaskPool, [](Invocation& call) {
                  save_tabs_state(call.args.text("tabs"));
                  return Json();
                }});
  registry.add({"open_file", {"filePath"}, {}, RunsOn::EventLoop, [](Invocation& call) {
                  open_file(call.args.text("filePath"));
                  return Json();
                }});
  // The return type is spelled out because the body has no return statement and would otherwise be
  // deduced as void.
  registry.add({"quit_application", {}, {"app"}, RunsOn::EventLoop,
                [](Invocation& call) -> Json { quit_application(call.app); }});
}

}  // namespace nubo
