/*
 * Lists the key and value settings of the library database and writes them one at a time, each
 * call going through the shared database access helpers.
 */
#include "commands/settings/app_settings.hpp"

#include "core/clock.hpp"

namespace nubo {

Json app_setting_to_json(const AppSetting& setting) {
  Json json = Json::object();
  json["key"] = setting.key;
  json["value"] = setting.value;
  json["modified_date"] = setting.modified_date;
  return json;
}

// Reads by position, so any query that feeds it must select key, value and modified_date in this
// order.
AppSetting app_setting_from_row(const db::Statement& row) {
  return AppSetting{row.text(0), row.text(1), row.text(2)};
}

std::vector<AppSetting> get_app_settings(AppState& state) {
  return read_database(state, [](db::DatabaseHandle& handle) {
    db::Statement statement = handle.conn.prepare("SELECT key, value, modified_date FROM app_settings");
    std::vector<AppSetting> settings;
    while (statement.step()) settings.push_back(app_setting_from_row(statement));
    return settings;
  });
}

void set_app_setting(AppState& state, const std::string& key, const std::string& value) {
  with_database(state, [&](db::DatabaseHandle& handle) {
    const std::string now = now_rfc3339();
    // In SQLite a replace deletes the conflicting row and inserts a new one, so a column left out
    // of this list would fall back to its default.
    handle.conn.prepare("INSERT OR REPLACE INTO app_settings (key, value, modified_date) VALUES (?1, ?2, ?3)")
        .bind_all(key, value, now)
        .run();
  });
}

}  // namespace nubo
