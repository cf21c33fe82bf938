#pragma once
#include "engine/ecs/ecs.hpp"

#include <cstdint>

namespace engine {

class App;

// Inherited follows the parent; Hidden hides the entity and, through
// Inherited, its descendants; Visible shows the entity whatever its
// ancestors say.
enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };

// The result of the hierarchy, computed after Update. Entities without a
// Visibility count as Inherited.
struct InheritedVisibility {
    bool visible = true;
    friend bool operator==(const InheritedVisibility&, const InheritedVisibility&) = default;
};

bool resolve_visibility(Visibility own, bool parent_visible);

// Computes every InheritedVisibility from the roots down, for entities with a
// Visibility and their descendants; adds the component where it is missing.
void propagate_visibility(World& world);

enum class VisibilitySet : std::uint8_t { Propagate };

struct VisibilityPlugin {
    void build(App& app) const;
};

}  // namespace engine
