#pragma once
// Writing optional values into reply records: an absent value is null, never
// a missing key.

#include <optional>

#include "core/json_read.hpp"

namespace nubo {

// The value as JSON, or null when absent.
template <class T>
Json json_or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

}  // namespace nubo
