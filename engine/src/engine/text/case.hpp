#pragma once
#include <string>
#include <string_view>

namespace engine {

// Full Unicode upper-casing of UTF-8 text, one-to-many mappings included (ß gives SS). Invalid UTF-8 is
// returned unchanged.
std::string to_upper_unicode(std::string_view utf8, const char* locale = "");

}  // namespace engine
