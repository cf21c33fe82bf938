#pragma once
// The battle's sounds: the footsteps channel.
#include "engine/app/app.hpp"
#include "engine/audio/audio.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/playing/3d/components.hpp"

#include <optional>

namespace velmorin::game_state::playing {

// Names the audio channel of the characters' footsteps.
struct WalkSound {};

// One loop for however many characters walk: started in the first frame someone walks, stopped in the
// first frame nobody does. `playing` is the caller's memory of having started it.
inline void update_walk_sound(bool someone_walks, bool& playing, engine::AudioChannel<WalkSound>& channel,
                              const engine::Handle<engine::AudioSource>& sound) {
    if (someone_walks == playing) return;
    if (someone_walks) {
        channel.play_looped(sound);
    } else {
        channel.stop();
    }
    playing = someone_walks;
}

// Every frame in every state: a match left mid-walk still stops the loop.
void play_walk_sound(engine::Query<engine::Entity, engine::With<three_d::CharacterMove>> walkers,
                     std::optional<engine::Res<common::AssetsResource>> assets,
                     engine::ResMut<engine::AudioChannel<WalkSound>> channel, engine::Local<bool> playing);

struct PlayingAudioPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::playing
