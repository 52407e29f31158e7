#pragma once
// Building reply records: one JSON object per record, keys in field order,
// null for absent values and for reals that are not finite.

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_read.hpp"

namespace nubo {

// A real as JSON: null when it is not finite.
inline Json json_real(double value) { return std::isfinite(value) ? Json(value) : Json(); }

// Appends the members of one record object in order. Each key is added once;
// appending directly skips the ordered map's search for an existing key, which
// matters when a list reply holds many thousands of records.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::size_t field_count) : object_(Json::object()) { members().reserve(field_count); }

  void add(std::string_view key, Json value) { members().emplace_back(std::string(key), std::move(value)); }
  void add(std::string_view key, const std::string& value) { add(key, Json(value)); }
  void add(std::string_view key, const char* value) { add(key, Json(value)); }
  void add(std::string_view key, double value) { add(key, json_real(value)); }
  void add(std::string_view key, bool value) { add(key, Json(value)); }
  void add(std::string_view key, std::int32_t value) { add(key, Json(value)); }
  void add(std::string_view key, std::int64_t value) { add(key, Json(value)); }
  template <class T>
  void add(std::string_view key, const std::optional<T>& value) {
    if (value) {
      add(key, *value);
    } else {
      add(key, Json());
    }
  }

  Json take() { return std::move(object_); }

 private:
  using Members = std::vector<std::pair<const std::string, Json>>;
  Members& members() { return object_.get_ref<Json::object_t&>(); }

  Json object_;
};

}  // namespace nubo
