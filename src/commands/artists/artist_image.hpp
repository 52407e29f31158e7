#pragma once
// An artist's picture, copied into the library's "artists" folder.

#include <filesystem>
#include <string>

#include "contract/app_state.hpp"

namespace nubo {

struct ArtistImageRequest {
  std::string artist_id;
  std::string artist_name;
  std::string source_path;
  std::string library_path;
};

// <library>/artists/<folder name>/images; an empty folder name adds no component.
std::filesystem::path artist_image_folder(const std::string& library_path, const std::string& folder_name);

// Copies the picture into the artist's image folder, replacing a file of the
// same name, then records the copy as the artist's image_path. The folder is
// named by the slug of the artist name; when that folder already holds another
// artist's picture, "-" and the first 6 characters of the id are added.
// Answers the path of the copy.
std::string save_artist_image(AppState& state, const ArtistImageRequest& request);

}  // namespace nubo
