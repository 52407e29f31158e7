#include "host/host_operations.hpp"

namespace nubo::host {

Reply run_host_operation(const ApplicationContext& context, const std::string& key, const Json&) {
  if (key == "plugin:app|version") return Reply{true, Json(context.identity.version).dump()};
  if (key == "plugin:app|name") return Reply{true, Json(context.identity.product_name).dump()};
  if (key == "plugin:app|identifier") return Reply{true, Json(context.identity.identifier).dump()};
  return Reply{false, "Command " + key + " not allowed by ACL"};
}

}  // namespace nubo::host
