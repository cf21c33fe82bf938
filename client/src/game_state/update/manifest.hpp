#pragma once
// What the update service publishes about its current build.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace velmorin::game_state::update {

inline constexpr std::uint64_t max_update_size = 1073741824;  // 1 GiB
inline constexpr std::size_t max_manifest_bytes = 16384;

struct Manifest {
    std::string build_id;
    std::string sha256;
    std::uint64_t size = 0;
};

// One JSON value (object with the three keys, or an array of them in order),
// white space around it; the error is the reader's description.
engine::Result<Manifest> parse_manifest(std::string_view body);

// The first field that fails its check, as the failure text; nothing when all pass.
std::optional<std::string> check_manifest(const Manifest& manifest);

bool is_hex_digits(std::string_view text, std::size_t length);

}  // namespace velmorin::game_state::update
