#pragma once
// Path texts taken apart without touching the file system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubo {

// The last normal component ("a.wav" of "/x/a.wav/", "b" of "a/b/."); empty
// when the path ends in a root or in "..".
std::string last_component(std::string_view path);

// The text after the last dot of a name; none when the name has no dot, or its
// only dot is its first character (".hidden").
std::optional<std::string> name_extension(std::string_view name);

// The name without its extension and that dot.
std::string name_stem(std::string_view name);

// The components of `path` made absolute against the working folder, with
// repeated separators and "." dropped and ".." taking away the component
// before it. Nothing is looked up on disk, so links are not followed.
std::vector<std::string> normalised_components(std::string_view path);

// Whether the two paths name the same place once normalised.
bool same_location(std::string_view a, std::string_view b);

// Whether `path` is `folder` itself or lies below it, once both are normalised.
bool lies_within(std::string_view path, std::string_view folder);

// Whether `path` lies below `folder`, not being `folder` itself.
bool lies_strictly_within(std::string_view path, std::string_view folder);

}  // namespace nubo
