#pragma once
// Turning names into pieces of file paths: the folder slug of project and
// artist folders and the base name of project attachments.

#include <string>
#include <string_view>

namespace nubo {

// The full Unicode lower-case mapping of the whole text (one character may
// become several; a capital sigma ending a word becomes the final sigma).
std::string to_lower_full(std::string_view text);

// True for a character with the Unicode Alphabetic property or of general
// category Nd, Nl or No.
bool is_name_alphanumeric(char32_t c);

// A letter or digit stays; anything else becomes '-'.
char32_t slug_char(char32_t c);

// A letter or digit stays; anything else becomes '_'.
char32_t artwork_name_char(char32_t c);

// Every character of UTF-8 `text` replaced by `map(c)`; invalid bytes count
// as one non-alphanumeric character each.
std::string map_name_chars(std::string_view text, char32_t (*map)(char32_t));

// Lower-cased, `slug_char` applied, split at '-', empty pieces dropped, joined
// with '-'. Empty when the name has no letter or digit.
std::string folder_slug(std::string_view name);

// Lower-cased, `artwork_name_char` applied; nothing collapsed or trimmed.
std::string artwork_base_name(std::string_view name);

}  // namespace nubo
