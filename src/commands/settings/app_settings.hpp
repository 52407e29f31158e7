#pragma once
// Application settings: key and value texts stored in the library database.

#include <string>
#include <vector>

#include "contract/app_state.hpp"
#include "core/json_read.hpp"
#include "database/sqlite.hpp"

namespace nubo {

struct AppSetting {
  std::string key;
  std::string value;
  std::string modified_date;
};

// {"key", "value", "modified_date"} in that order.
Json app_setting_to_json(const AppSetting& setting);

// Columns 0 to 2: key, value, modified_date, each required text.
AppSetting app_setting_from_row(const db::Statement& row);

// Every stored setting, in the table's natural order.
std::vector<AppSetting> get_app_settings(AppState& state);

// Adds the setting or replaces its row whole, stamped with the current time.
void set_app_setting(AppState& state, const std::string& key, const std::string& value);

}  // namespace nubo
