#include "commands/artists/artist_image.hpp"

#include <optional>
#include <system_error>

#include "commands/artists/artist_commands.hpp"
#include "core/given_paths.hpp"
#include "core/names.hpp"
#include "core/os_error.hpp"
#include "core/replace_file.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kIdPrefixLength = 6;

// The last component of the path, passing over trailing separators and "."
// parts; none for an empty path, a bare root, or a path ending in "..".
std::optional<std::string> image_source_name(const std::string& source_path) {
  std::string last;
  for (const fs::path& part : fs::path(source_path).relative_path()) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    last = text;
  }
  if (last.empty() || last == "..") return std::nullopt;
  return last;
}

// The first `count` UTF-8 characters of `text`.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

std::string join_pieces(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "-" + second;
}

// True when a row other than `artist_id` has its picture in `folder`. Rows
// whose image_path cannot be read are passed over: they name no picture here.
bool folder_holds_other_artists_picture(db::Connection& conn, const fs::path& folder,
                                        const std::string& artist_id) {
  db::Statement statement =
      conn.prepare("SELECT image_path FROM artists WHERE id <> ?1 AND image_path IS NOT NULL");
  statement.bind(1, artist_id);
  const fs::path wanted = folder.lexically_normal();
  while (statement.step()) {
    std::optional<std::string> image_path;
    try {
      image_path = statement.optional_text(0);
    } catch (const db::DatabaseError&) {
      continue;
    }
    if (image_path && fs::path(*image_path).parent_path().lexically_normal() == wanted) return true;
  }
  return false;
}

// The folder name for this artist: the name's slug, or the slug with a piece
// of the id when another artist's picture already lives under the slug alone.
// Without an open database no other picture is known.
std::string choose_folder_name(AppState& state, const ArtistImageRequest& request) {
  const std::string slug = folder_slug(request.artist_name);
  auto guard = state.db->lock();
  if (!guard->has_value()) return slug;
  const fs::path plain = artist_image_folder(request.library_path, slug);
  if (!folder_holds_other_artists_picture((*guard)->conn, plain, request.artist_id)) return slug;
  // The id comes from the page: its piece goes through the slug too, so that
  // it can only ever name one folder.
  return join_pieces(slug, folder_slug(first_characters(request.artist_id, kIdPrefixLength)));
}

}  // namespace

fs::path artist_image_folder(const std::string& library_path, const std::string& folder_name) {
  fs::path folder = fs::path(library_path) / "artists";
  if (!folder_name.empty()) folder /= folder_name;
  return folder / "images";
}

std::string save_artist_image(AppState& state, const ArtistImageRequest& request) {
  const CopySource source = open_copy_source(request.source_path, "The image", "Failed to copy image: ");
  require_library_folder(request.library_path,
                         with_database(state, [](db::DatabaseHandle& h) { return h.path.parent_path(); }));
  const fs::path folder = artist_image_folder(request.library_path, choose_folder_name(state, request));

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw CommandError("Failed to create artist image folder: " + os_error_text(error));

  const std::optional<std::string> file_name = image_source_name(request.source_path);
  if (!file_name) throw CommandError("Invalid source path");
  const fs::path target = folder / *file_name;
  try {
    copy_into_place(source.fd.get(), source.mode, target);
  } catch (const CommandError& failure) {
    throw CommandError(std::string("Failed to copy image: ") + failure.what());
  }

  const std::string target_text = target.string();
  with_database(state, [&](db::DatabaseHandle& h) {
    db::Changes<Artist> changes(kArtistTable);
    changes.set(&Artist::image_path, target_text);
    update_artist_fields(h.conn, request.artist_id, std::move(changes));
  });
  return target_text;
}

}  // namespace nubo
