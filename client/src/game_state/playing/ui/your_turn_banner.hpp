#pragma once
// The band that crosses the screen when a turn begins: YOUR TURN in green or
// ENEMY TURN in red, for 1.2 s.
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/ui/your_turn.hpp"

#include <optional>

namespace velmorin::game_state::playing::ui {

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

void spawn_your_turn_banner(
    engine::Commands commands,
    engine::Query<const common::Enemy*, engine::Added<three_d::CurrentPlayingPlayer>,
                  engine::With<common::PlayerComponent>>
        started,
    engine::Query<engine::Entity, engine::With<YourTurnBanner>> banners, engine::Res<common::AssetsResource> assets,
    engine::ResMut<engine::Assets<YourTurnMaterial>> materials);

void animate_your_turn_banner(engine::Commands commands, engine::Res<engine::Time> time,
                              engine::ResMut<engine::Assets<YourTurnMaterial>> materials,
                              engine::Query<engine::Entity, engine::Mut<YourTurnBanner>> banners,
                              engine::Query<engine::Mut<engine::Node>, engine::With<YourTurnBannerText>> texts,
                              std::optional<engine::Res<TurnBannerHoldResource>> hold);

}  // namespace velmorin::game_state::playing::ui
