/*
 * Lower-cases a name with ICU, then replaces each character that is neither alphabetic nor a
 * number, and so produces text fit for a path component. folder_slug and artwork_base_name share
 * both steps through to_lower_full and map_name_chars and differ in the replacement character.
 * Only the slug then collapses and trims the replacements. Lower-casing has to come first, because
 * it can itself yield characters that need replacing: "İ" becomes "i" plus a combining dot, and
 * that dot is not alphabetic.
 */
#include "core/names.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace nubo {

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale gives the default mapping, without Turkish or Lithuanian rules.
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

bool is_name_alphanumeric(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  // Numbers mostly lack the Alphabetic property, so they are admitted by category; "²" passes as
  // U_OTHER_NUMBER.
  switch (u_charType(code)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

char32_t slug_char(char32_t c) { return is_name_alphanumeric(c) ? c : U'-'; }

char32_t artwork_name_char(char32_t c) { return is_name_alphanumeric(c) ? c : U'_'; }

std::string map_name_chars(std::string_view text, char32_t (*map)(char32_t)) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    UChar32 code = 0;
    // Moves `offset` past the sequence it read and makes `code` negative for an ill-formed one, so
    // the loop advances even on broken bytes.
    U8_NEXT(bytes, offset, length, code);
    // A broken sequence reads as U+FFFD, which is neither letter nor digit.
    const char32_t mapped = map(code < 0 ? U'\uFFFD' : static_cast<char32_t>(code));
    char buffer[U8_MAX_LENGTH];
    int32_t written = 0;
    [[maybe_unused]] UBool error = false;  // cannot happen: the buffer holds any character
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), written, U8_MAX_LENGTH, static_cast<UChar32>(mapped), error);
    out.append(buffer, static_cast<std::size_t>(written));
  }
  return out;
}

std::string folder_slug(std::string_view name) {
  const std::string dashed = map_name_chars(to_lower_full(name), slug_char);
  std::string slug;
  std::size_t start = 0;
  // "My  Song!" arrives as "my--song-", gives the pieces "my", "", "song" and "", and ends as
  // "my-song". A separator is added only before a later non-empty piece, so the slug never starts
  // or ends with '-'.
  while (start <= dashed.size()) {
    std::size_t end = dashed.find('-', start);
    if (end == std::string::npos) end = dashed.size();
    if (end > start) {
      if (!slug.empty()) slug += '-';
      slug.append(dashed, start, end - start);
    }
    start = end + 1;
  }
  return slug;
}

// Keeps one '_' per replaced character: "My  Song!" gives "my__song_".
std::string artwork_base_name(std::string_view name) {
  return map_name_chars(to_lower_full(name), artwork_name_char);
}

}  // namespace nubo
