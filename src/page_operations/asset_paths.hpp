#pragma once
// Local files served to the page by path, and links that leave the page.

#include <string>
#include <string_view>

namespace nubo::page_operations {

// The file path of an asset request: the request path percent-decoded, so
// "/%2Fhome%2Fana%2Fa.png" and "/home/ana/a.png" both give "/home/ana/a.png".
std::string asset_request_path(std::string_view request_path);

// Content type by extension (images, audio, text); octet-stream otherwise.
std::string asset_content_type(std::string_view path);

// Addresses starting "http://", "https://", "mailto:" or "tel:".
bool opens_externally(std::string_view uri);

}  // namespace nubo::page_operations
