#pragma once
// The battle's sounds: the footsteps channel.
#include "engine/app/app.hpp"
#include "engine/audio/audio.hpp"

namespace velmorin::game_state::playing {

// Names the audio channel of the characters' footsteps.
struct WalkSound {};

struct PlayingAudioPlugin {
    void build(engine::App& app) const { engine::add_audio_channel<WalkSound>(app); }
};

}  // namespace velmorin::game_state::playing
