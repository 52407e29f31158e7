/*
 * Ties five command names to the functions that load, save and change the configuration and the
 * application settings. Each handler takes its named arguments out of the Invocation, calls the
 * function behind the command and returns the result as JSON, or a bare Json() where there is
 * nothing to report. The settings handlers also pass on the call's state.
 */
#include "commands/settings/settings_commands.hpp"

#include "commands/settings/app_settings.hpp"
#include "commands/settings/config_commands.hpp"

namespace nubo {

void register_settings_commands(CommandRegistry& registry) {
  registry.add({"load_config", {}, {"app"}, RunsOn::EventLoop,
                [](Invocation&) { return app_config_to_json(load_config()); }, Lane::Beside});
  registry.add({"save_config", {"config"}, {"app"}, RunsOn::EventLoop, [](Invocation& call) {
                  save_config(call.args.value("config", read_app_config));
                  return Json();
                }});
  registry.add({"complete_setup", {"libraryPath"}, {"app"}, RunsOn::EventLoop, [](Invocation& call) {
                  complete_setup(call.args.text("libraryPath"));
                  return Json();
                }});
  registry.add({"get_app_settings", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  Json list = Json::array();
                  for (const AppSetting& setting : get_app_settings(call.state)) {
                    list.push_back(app_setting_to_json(setting));
                  }
                  return list;
                }, Lane::Beside});
  registry.add({"set_app_setting", {"key", "value"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  // Both texts are taken before set_app_setting runs, so a throw while reading
                  // either one leaves the settings untouched.
                  const std::string key = call.args.text("key");
                  const std::string value = call.args.text("value");
                  set_app_setting(call.state, key, value);
                  return Json();
                }});
}

}  // namespace nubo
