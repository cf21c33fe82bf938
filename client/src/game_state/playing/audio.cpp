/*
 * Drives one shared footsteps loop from whether any entity currently has a CharacterMove, and
 * registers its channel and system.
 */
#include "game_state/playing/audio.hpp"

namespace velmorin::game_state::playing {

void play_walk_sound(engine::Query<engine::Entity, engine::With<three_d::CharacterMove>> walkers,
                     std::optional<engine::Res<common::AssetsResource>> assets,
                     engine::ResMut<engine::AudioChannel<WalkSound>> channel, engine::Local<bool> playing) {
    const bool someone_walks = !walkers.is_empty();
    // Before the assets are loaded nobody walks; without them there is nothing to play.
    if (someone_walks && !assets) return;
    // The empty handle goes in only when nobody walks, where update_walk_sound stops the loop or
    // does nothing and never plays it.
    update_walk_sound(someone_walks, *playing, *channel, assets ? (*assets)->walk_sound : engine::Handle<engine::AudioSource>{});
}

void PlayingAudioPlugin::build(engine::App& app) const {
    engine::add_audio_channel<WalkSound>(app);
    app.add_systems(engine::Update, engine::system<play_walk_sound>());
}

}  // namespace velmorin::game_state::playing
