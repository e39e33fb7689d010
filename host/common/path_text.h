// Paths that arrive as text (from the page or the command line). The system
// calls end a path at its first NUL character, so a path holding one would
// open another file than the one named, checked and typed: "/etc/passwd\0.txt"
// names a text file and opens /etc/passwd. Every reader refuses such a path
// before it looks at it any further.
#pragma once

#include <string_view>

namespace vellumbird {

inline constexpr std::string_view kPathHasNul = "path has a NUL character";

inline bool has_nul_character(std::string_view path) { return path.find('\0') != std::string_view::npos; }

}  // namespace vellumbird
