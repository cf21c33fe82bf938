#pragma once
// The board grid's line mesh, the one part of the battle the warm-up draws with.
#include "engine/render/mesh.hpp"

#include <glm/vec3.hpp>

#include <utility>
#include <vector>

namespace velmorin::game_state::playing::three_d {

using LineSegment = std::pair<glm::vec3, glm::vec3>;

// A line list of the segments' ends in order, positions only; the warm-up draws its line item with it too.
engine::Mesh build_line_mesh(std::vector<LineSegment> segments);

}  // namespace velmorin::game_state::playing::three_d
