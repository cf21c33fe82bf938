#pragma once
// The band that crosses the screen when a turn begins: YOUR TURN in green or
// ENEMY TURN in red, for 1.2 s.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/ui/your_turn.hpp"

#include <optional>

namespace velmorin::game_state::playing::ui::your_turn {

struct YourTurnBanner {
    engine::Handle<YourTurnMaterial> material;
    float elapsed = 0.0f;  // virtual seconds since the banner was spawned
};
// The sliding node that holds the text.
struct YourTurnBannerText {};

inline constexpr float your_turn_banner_secs = 1.2f;
// Where a held banner waits: its text at rest in the middle of the band.
inline constexpr float your_turn_banner_hold_progress = 0.5f;

// While present and held, a banner stops in the middle of its crossing. Only a test program inserts it, to
// look at a banner that a fast machine shows for a moment.
struct TurnBannerHoldResource {
    bool held = false;
};

// The text's left offset in percent of the band, at progress 0 to 1.
float banner_text_left_percent(float progress);

// The banner of each turn's start.
void register_your_turn_banner(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::your_turn
