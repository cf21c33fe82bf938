#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One file compiled into the program. `bytes` points into the executable's
// read-only data and lives as long as the program.
struct EmbeddedFile {
    std::string_view path;  // '/'-separated, no leading separator
    std::span<const std::byte> bytes;
};

// A table made by velmorin_embed(), sorted by path.
struct EmbeddedTable {
    std::span<const EmbeddedFile> files;
};

// The form lookups compare: the "#Label" suffix dropped, '\' read as '/'.
std::string normalize_embedded_path(std::string_view path);

// Bytes of the file at `path` (exact in case), or nothing.
std::optional<std::span<const std::byte>> find_embedded(const EmbeddedTable& table, std::string_view path);

// Several tables answering as one (engine shaders, game assets...). A path
// found in an earlier table wins.
struct EmbeddedSource {
    std::vector<EmbeddedTable> tables;

    std::optional<std::span<const std::byte>> find(std::string_view path) const;
    std::size_t size() const;
};

}  // namespace engine
