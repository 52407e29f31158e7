// Name cleaning: folder slugs and attachment base names.

#include <gtest/gtest.h>

#include "core/names.hpp"

namespace nubo {
namespace {

TEST(FolderSlug, KeepsLettersAndDigitsAndCollapsesTheRest) {
  const struct {
    const char* name;
    const char* slug;
  } cases[] = {
      {"My Song!! (Remix)", "my-song-remix"},
      {"My First EP!", "my-first-ep"},
      {"A--B", "a-b"},
      {"-Intro-", "intro"},
      {"  Déjà Vu -- Live ", "déjà-vu-live"},
      {"AC/DC", "ac-dc"},
      {"2024_Mix.final", "2024-mix-final"},
      {"Ça Va", "ça-va"},
      {"Track ²", "track-²"},       // superscript two: general category No
      {"Ⅻ Suite", "ⅻ-suite"},       // Nl: the roman numeral is kept and lower-cased
      {"日本", "日本"},
      {"ΣΟΦΟΣ", "σοφος"},           // final sigma at the end of the word
      {"İstanbul", "i-stanbul"},     // full mapping gives i + combining dot, not a letter
      {"Straße", "straße"},
      {"tab\there", "tab-here"},
      {"emoji 🎵 song", "emoji-song"},
      {"!!!", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_slug(c.name), c.slug) << c.name;
}

TEST(FolderSlug, DifferentNamesCanShareASlug) {
  EXPECT_EQ(folder_slug("My Song"), folder_slug("my-song!"));
}

TEST(ArtworkBaseName, ReplacesWithUnderscoresAndCollapsesNothing) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"My Song!!", "my_song__"},
      {"My Album!", "my_album_"},
      {"Ça Va", "ça_va"},
      {" -Intro- ", "__intro__"},
      {"ΣΟΦΟΣ", "σοφος"},
      {"!!!", "___"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(artwork_base_name(c.name), c.base) << c.name;
}

TEST(NameChars, FollowTheUnicodeClasses) {
  const struct {
    char32_t c;
    bool kept;
  } cases[] = {
      {U'a', true}, {U'Z', true}, {U'0', true}, {U'é', true}, {U'ß', true},
      {U'٣', true},   // Nd: Arabic-Indic three
      {U'½', true},   // No
      {U'ⅷ', true},   // Nl
      {U'ː', true},   // Lm, alphabetic
      {U'-', false}, {U'_', false}, {U' ', false}, {U'.', false}, {U'€', false},
      {U'\u00A0', false}, {U'🎵', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slug_char(c.c), c.kept ? c.c : U'-') << static_cast<unsigned>(c.c);
    EXPECT_EQ(artwork_name_char(c.c), c.kept ? c.c : U'_') << static_cast<unsigned>(c.c);
  }
}

TEST(NameChars, BrokenUtf8BecomesOneSeparatorPerBadByte) {
  EXPECT_EQ(map_name_chars("a\xff" "b", slug_char), "a-b");
  EXPECT_EQ(map_name_chars("a\xff" "b", artwork_name_char), "a_b");
}

}  // namespace
}  // namespace nubo
