#pragma once

// The settings overlay: two volumes in ten steps and the interface language.
// It edits `SettingsResource` in place; saving, the channels' volumes and the
// translations follow from the resource changing.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/user_data/settings_resource.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace velmorin::game_state::common {

enum class VolumeChannel : std::uint8_t { Music, Effects };

enum class SettingsActionKind : std::uint8_t { Close, VolumeDown, VolumeUp, SetVolume, ToggleLanguage };

// On every clickable element of the panel.
struct SettingsAction {
    SettingsActionKind kind = SettingsActionKind::Close;
    VolumeChannel channel = VolumeChannel::Music;  // the three volume actions
    std::uint8_t segment = 0;                      // `SetVolume`: 1 to 10

    bool operator==(const SettingsAction&) const = default;
};

// The backdrop, root of the whole panel.
struct SettingsPanel {};

struct VolumeSegment {
    VolumeChannel channel = VolumeChannel::Music;
    std::uint8_t index = 0;  // 0 to 9, left to right
};

// The percentage under a volume row.
struct VolumeLabel {
    VolumeChannel channel = VolumeChannel::Music;
};

// The name of the current language on its button.
struct LanguageLabel {};

inline constexpr std::int32_t settings_panel_z_index = 200;

// Lit segments: v x 10 rounded half away from zero, within 0 to 255.
std::uint8_t volume_level(float volume);
// v x 100 rounded half away from zero; negative volumes give 0.
std::uint32_t volume_percent(float volume);
// "55%".
std::string volume_percent_text(float volume);
std::string_view language_name(Language language);

float channel_volume(const SettingsResource& settings, VolumeChannel channel);

// What a volume action leaves the channel at; the language is untouched.
float volume_after(SettingsActionKind kind, std::uint8_t segment, float volume);

// Carries one action out on the settings; false for `Close`, which only the panel knows.
bool apply_settings_action(const SettingsAction& action, SettingsResource& settings);

// Replaces any open panel with one that shows the current settings.
void spawn_settings_panel(engine::Commands& commands, const AssetsResource& assets, const SettingsResource& settings,
                          engine::Query<engine::Entity, engine::With<SettingsPanel>>& panels);

void spawn_volume_row(engine::ChildSpawner& parent, VolumeChannel channel, std::string label,
                      const SettingsResource& settings, const engine::Handle<engine::FontSource>& font);

void spawn_volume_button(engine::ChildSpawner& parent, std::string symbol, SettingsAction action,
                         const engine::Handle<engine::FontSource>& font);

void handle_settings_actions(
    engine::Commands commands, engine::ResMut<SettingsResource> settings,
    engine::Query<engine::Entity, const engine::Interaction&, const SettingsAction&,
                  engine::Mut<engine::BackgroundColor>, engine::Changed<engine::Interaction>,
                  engine::Without<VolumeSegment>, engine::Without<SettingsPanel>>
        buttons,
    engine::Query<const engine::Interaction&, const SettingsAction&, engine::Changed<engine::Interaction>,
                  engine::Or<engine::With<VolumeSegment>, engine::With<SettingsPanel>>>
        quiet_targets,
    engine::Query<engine::Entity, engine::With<SettingsPanel>> panels);

void refresh_volume_display(engine::Res<SettingsResource> settings,
                            engine::Query<const VolumeSegment&, engine::Mut<engine::BackgroundColor>> segments,
                            engine::Query<const VolumeLabel&, engine::Mut<engine::Text>> labels);

void refresh_language_display(engine::Res<SettingsResource> settings,
                              engine::Query<engine::Mut<engine::Text>, engine::With<LanguageLabel>> labels);

struct SettingsPanelPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::common
