#pragma once
// The battle's sounds: the footsteps channel.
#include "engine/app/app.hpp"
#include "engine/audio/audio.hpp"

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

struct PlayingAudioPlugin {
    void build(engine::App& app) const { engine::add_audio_channel<WalkSound>(app); }
};

}  // namespace velmorin::game_state::playing
