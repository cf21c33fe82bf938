/*
 * Chooses the looping track from the game state and sounds a click for button presses, through two
 * Update systems that the plugin registers after adding the music channel. The music system
 * compares the kind it wants with the one in its own local record and touches the channel only
 * when they differ.
 */
#include "game_state/common/audio.hpp"

namespace velmorin::game_state::common {

MusicKind wanted_music(GameState state) {
    switch (state) {
        case GameState::Loading: return MusicKind::Silent;
        case GameState::Playing: return MusicKind::Battle;
        default: return MusicKind::Menu;
    }
}

void play_music(engine::Res<engine::State<GameState>> state, std::optional<engine::Res<AssetsResource>> assets,
                engine::ResMut<engine::AudioChannel<MusicChannel>> music, engine::Local<PlayedMusic> played) {
    const MusicKind wanted = wanted_music(state->get());
    // A kept track plays on without a restart.
    if (wanted == played->kind) return;
    music->stop();
    if (wanted != MusicKind::Silent) {
        // Lends handles that name no asset while the resource is absent. It is declared outside
        // the expression because `store` may refer to it until the track is started.
        const AssetsResource fallback{};
        const AssetsResource& store = assets ? **assets : fallback;
        music->play_looped(wanted == MusicKind::Battle ? store.battle_sound : store.welcome_sound);
    }
    // Written once the channel has been told, this is what makes the following frames return
    // early.
    played->kind = wanted;
}

void play_click_sound(engine::Query<const engine::Interaction&, engine::With<engine::Button>,
                                    engine::Changed<engine::Interaction>>
                          buttons,
                      std::optional<engine::Res<AssetsResource>> assets, engine::ResMut<engine::Audio> main) {
    for (auto [interaction] : buttons) {
        if (interaction != engine::Interaction::Pressed) continue;
        main->play(assets ? (*assets)->click_sound : engine::Handle<engine::AudioSource>{});
        return;
    }
}

void GameAudioPlugin::build(engine::App& app) const {
    engine::add_audio_channel<MusicChannel>(app);
    app.add_systems(engine::Update, engine::systems(engine::system<play_music>(), engine::system<play_click_sound>()));
}

}  // namespace velmorin::game_state::common
