#pragma once
// The host's own operations that the page calls by "plugin:<group>|<operation>".

#include <string>

#include "context/application_context.hpp"
#include "main/dispatcher.hpp"

namespace nubo::host {

// Runs one operation for the main window, or refuses it.
Reply run_host_operation(const ApplicationContext& context, const std::string& key, const Json& arguments);

}  // namespace nubo::host
