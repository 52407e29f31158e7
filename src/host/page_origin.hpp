#pragma once
// Where our page is served from; the main view never leaves it.

namespace nubo::host {

inline constexpr const char* kAppOrigin = "app://localhost/";
inline constexpr const char* kAppOriginName = "app://localhost";

}  // namespace nubo::host
