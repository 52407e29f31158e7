#pragma once
// Host operations that need no window: file-system access within the page's
// scope and path helpers. Arguments are the JSON object the page sends.

#include <optional>
#include <string_view>

#include "core/json_read.hpp"

namespace nubo::page_operations {

// Runs "plugin:fs|<operation>"; nullopt when the operation is not offered.
// Every path is checked against the file-system scope first.
std::optional<Json> run_fs_operation(std::string_view operation, const Json& arguments);

// Runs "plugin:path|<operation>"; nullopt when the operation is not offered.
std::optional<Json> run_path_operation(std::string_view operation, const Json& arguments);

// Whether "plugin:<group>|<operation>" only reads (files, folders, paths), so
// that it may run beside the calls that change things.
bool only_reads(std::string_view key);

// "plugin:<key> is not supported": for granted keys the page never uses.
std::string not_supported_text(std::string_view key);

}  // namespace nubo::page_operations
