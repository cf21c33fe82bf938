#pragma once

// Turns the settings' volumes into the levels of the three audio channels.

#include "engine/audio/audio.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/audio.hpp"
#include "game_state/common/user_data/settings_resource.hpp"

namespace velmorin::game_state::common {

// `WalkTag` names the battle's footsteps channel.
template <class WalkTag>
void apply_volume(engine::Res<SettingsResource> settings, engine::ResMut<engine::Audio> main,
                  engine::ResMut<engine::AudioChannel<WalkTag>> walk,
                  engine::ResMut<engine::AudioChannel<MusicChannel>> music) {
    if (!settings.is_changed()) return;
    ChannelVolumes volumes = channel_volumes(*settings);
    main->set_volume(volumes.main_db);
    walk->set_volume(volumes.walk_db);
    music->set_volume(volumes.music_db);
}

}  // namespace velmorin::game_state::common
