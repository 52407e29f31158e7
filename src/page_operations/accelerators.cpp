/*
 * Translates a menu shortcut from the page's notation to GTK's by splitting it at each plus sign
 * and looking the words up, ignoring case, in two fixed tables. Words before the last must be
 * modifiers and the last must be a key; one unknown word empties the whole result.
 */
#include "page_operations/accelerators.hpp"

#include <cctype>
#include <map>
#include <sstream>
#include <vector>

namespace nubo::page_operations {

std::string gtk_accelerator_text(const std::string& accelerator) {
  static const std::map<std::string, std::string> modifiers = {
      {"cmdorctrl", "<Control>"}, {"commandorcontrol", "<Control>"}, {"ctrl", "<Control>"}, {"control", "<Control>"},
      {"cmd", "<Control>"},       {"command", "<Control>"},          {"shift", "<Shift>"},  {"alt", "<Alt>"},
      {"option", "<Alt>"},        {"super", "<Super>"},
  };
  static const std::map<std::string, std::string> keys = {
      {"comma", "comma"},   {"period", "period"}, {"arrowleft", "Left"}, {"arrowright", "Right"},
      {"arrowup", "Up"},    {"arrowdown", "Down"}, {"left", "Left"},     {"right", "Right"},
      {"up", "Up"},         {"down", "Down"},      {"enter", "Return"},  {"escape", "Escape"},
      {"space", "space"},   {"tab", "Tab"},        {"delete", "Delete"}, {"backspace", "BackSpace"},
      {"plus", "plus"},     {"minus", "minus"},
  };
  if (accelerator.empty()) return {};
  std::string result;
  std::stringstream parts(accelerator);
  std::string part, last;
  std::vector<std::string> words;
  while (std::getline(parts, part, '+')) words.push_back(part);
  // The plus key has to be spelled "plus": "Ctrl++" splits into "Ctrl" and an empty word, which is
  // no key.
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string lower;
    for (char c : words[i]) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (i + 1 < words.size()) {
      const auto modifier = modifiers.find(lower);
      // Skipping the unknown word instead would bind a different, shorter shortcut.
      if (modifier == modifiers.end()) return {};
      result += modifier->second;
    } else if (const auto key = keys.find(lower); key != keys.end()) {
      result += key->second;
    } else if (lower.size() == 1 || (lower.size() <= 3 && lower[0] == 'f')) {
      // A single character is lowercased, so "Ctrl+S" gives "<Control>s", while a function key
      // keeps its spelling: "F5" stays "F5".
      result += lower.size() == 1 ? lower : words[i];
    } else {
      return {};
    }
  }
  return result;
}

}  // namespace nubo::page_operations
