#pragma once

// The music channel and the two systems that choose what the game plays: one
// looping track at a time (menus or battle) and the button clicks.

#include "engine/app/app.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/game_state.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"

#include <cstdint>
#include <optional>

namespace velmorin::game_state::common {

// Names the audio channel that plays the looping menu and battle music.
struct MusicChannel {};

enum class MusicKind : std::uint8_t { Battle = 0, Menu = 1, Silent = 2 };

// What `play_music` last asked the channel for.
struct PlayedMusic {
    MusicKind kind = MusicKind::Silent;
};

// Nothing while loading; the battle track in a match; the menu track elsewhere.
MusicKind wanted_music(GameState state);

void play_music(engine::Res<engine::State<GameState>> state, std::optional<engine::Res<AssetsResource>> assets,
                engine::ResMut<engine::AudioChannel<MusicChannel>> music, engine::Local<PlayedMusic> played);

// At most one click a frame, whatever the number of buttons pressed in it.
void play_click_sound(engine::Query<const engine::Interaction&, engine::With<engine::Button>,
                                    engine::Changed<engine::Interaction>>
                          buttons,
                      std::optional<engine::Res<AssetsResource>> assets, engine::ResMut<engine::Audio> main);

struct GameAudioPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::common
