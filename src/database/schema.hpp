#pragma once
// The library database's file format: the forward text of every schema step.

#include <span>
#include <string_view>

namespace nubo::db {

// The version a current library has; step n turns version n-1 into version n.
inline constexpr int kSchemaVersion = 8;

// The steps in order, each one batch of statements separated by semicolons.
std::span<const std::string_view> schema_steps();

}  // namespace nubo::db
