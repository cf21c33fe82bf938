/*
 * Finds files compiled into the program by binary search in tables sorted by path; a source asks
 * its tables in turn and stops at the first hit.
 */
#include "engine/asset/embedded.hpp"

#include <algorithm>

namespace engine {

std::string normalize_embedded_path(std::string_view path) {
    // Cut at the first '#': "models\a.glb#Mesh0" ends up as "models/a.glb".
    if (const auto hash = path.find('#'); hash != std::string_view::npos) path = path.substr(0, hash);
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::optional<std::span<const std::byte>> find_embedded(const EmbeddedTable& table, std::string_view path) {
    const std::string key = normalize_embedded_path(path);
    const auto it = std::lower_bound(table.files.begin(), table.files.end(), key,
                                     [](const EmbeddedFile& file, const std::string& k) { return file.path < k; });
    // lower_bound gives the first path not below the key, which may be another file, hence the
    // comparison.
    if (it == table.files.end() || it->path != key) return std::nullopt;
    return it->bytes;
}

std::optional<std::span<const std::byte>> EmbeddedSource::find(std::string_view path) const {
    for (const EmbeddedTable& table : tables)
        if (auto bytes = find_embedded(table, path)) return bytes;
    return std::nullopt;
}

std::size_t EmbeddedSource::size() const {
    std::size_t count = 0;
    // A path present in two tables counts twice.
    for (const EmbeddedTable& table : tables) count += table.files.size();
    return count;
}

}  // namespace engine
