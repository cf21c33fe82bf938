/*
 * Builds the settings panel and keeps it in step with the settings resource. Each clickable node
 * carries a SettingsAction; the handler gathers the actions of pressed nodes, then closes the
 * panel or changes the resource. The two refresh systems see that the resource changed and rewrite
 * the segments, percentages and language name from it, so the handler never touches those
 * displays. Volumes are stored as fractions, shown as ten segments and a percentage, and changed
 * in steps of a tenth.
 */
#include "game_state/common/settings_panel.hpp"

#include "game_state/common/menu_style.hpp"
#include "shell/button_style.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velmorin::game_state::common {

namespace {

constexpr engine::Color backdrop_color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.7f);
constexpr engine::Color box_color = engine::Color::srgb(0.04f, 0.04f, 0.05f, 0.96f);
constexpr engine::Color box_border_color = engine::Color::srgb(0.5f, 0.5f, 0.5f, 1.0f);
constexpr engine::Color lit_color = engine::Color::srgb(0.35f, 0.75f, 0.35f, 1.0f);
constexpr engine::Color unlit_color = engine::Color::srgb(0.20f, 0.22f, 0.25f, 1.0f);
// Matches the scale of volume_level, where 1.0 is level 10, and the cap in volume_after; the three
// must change together.
constexpr std::uint8_t segment_count = 10;

// The index counts from 0 and the level from 1, so level 3 lights indices 0, 1 and 2, and level 0
// lights none.
engine::Color segment_color(std::uint8_t index, std::uint8_t level) { return index < level ? lit_color : unlit_color; }

// Half away from zero, as std::round; anything not above 0 (NaN included) is 0.
double rounded_scaled(float volume, double scale) {
    // Widened to double before the product, so that rounding works on the stored value. 0.35f is
    // slightly below 0.35 and gives 3.49999994, which rounds to 3; in float the product would
    // itself round to 3.5 and end as 4.
    const double scaled = static_cast<double>(volume) * scale;
    return scaled > 0.0 ? std::round(scaled) : 0.0;
}

}  // namespace

std::uint8_t volume_level(float volume) {
    return static_cast<std::uint8_t>(std::min(rounded_scaled(volume, 10.0), 255.0));
}

// Rounded separately from the level, so the two can differ in detail: 0.74 shows 74% with seven
// lit segments. The cap is the largest 32-bit value, which a double holds exactly.
std::uint32_t volume_percent(float volume) {
    return static_cast<std::uint32_t>(std::min(rounded_scaled(volume, 100.0), 4294967295.0));
}

std::string volume_percent_text(float volume) { return std::to_string(volume_percent(volume)) + "%"; }

// Each language is named in itself, so the name needs no translation. The literal is cut in two
// because a hex escape takes every hex digit that follows, and the "a" of "ais" would be read as
// part of it.
std::string_view language_name(Language language) {
    return language == Language::French ? "Fran\xC3\xA7"
                                          "ais"
                                        : "English";
}

float channel_volume(const SettingsResource& settings, VolumeChannel channel) {
    return channel == VolumeChannel::Music ? settings.music_volume : settings.effects_volume;
}

// Works on whole levels, so any step also snaps the volume to a tenth: 0.74 is level 7, and one
// step up gives 0.8. Close and ToggleLanguage return the volume untouched, without snapping.
float volume_after(SettingsActionKind kind, std::uint8_t segment, float volume) {
    // An int, so that one step up from level 255 cannot wrap to 0.
    const int level = volume_level(volume);
    int next = level;
    switch (kind) {
        case SettingsActionKind::VolumeDown:
            // Level 0 stays at 0, which keeps the result from going negative.
            next = level == 0 ? 0 : level - 1;
            break;
        case SettingsActionKind::VolumeUp:
            next = level + 1;
            break;
        case SettingsActionKind::SetVolume:
            // The first segment also switches the sound off and back on.
            if (segment == 1 && level == 1) return 0.0f;
            // Segments count from 1 here, so the number is the new level itself: segment 4 gives
            // 0.4.
            next = segment;
            break;
        case SettingsActionKind::Close:
        case SettingsActionKind::ToggleLanguage:
            return volume;
    }
    // Cuts the level to 10 before dividing. A stored volume above full, such as 1.5 at level 15,
    // therefore comes down to 1.0 on the first press of either button.
    return std::min(static_cast<float>(std::min(next, 10)) / 10.0f, 1.0f);
}

// Returns true when the action belongs to the settings, even if the value ends up the same, as
// with one step down at 0. Close gives false and leaves the settings alone; the caller has to
// remove the panel.
bool apply_settings_action(const SettingsAction& action, SettingsResource& settings) {
    switch (action.kind) {
        case SettingsActionKind::Close:
            return false;
        case SettingsActionKind::ToggleLanguage:
            settings.language = settings.language == Language::English ? Language::French : Language::English;
            return true;
        case SettingsActionKind::VolumeDown:
        case SettingsActionKind::VolumeUp:
        case SettingsActionKind::SetVolume: {
            // A reference into the settings, so the assignment below stores the new volume
            // directly.
            float& volume = action.channel == VolumeChannel::Music ? settings.music_volume : settings.effects_volume;
            volume = volume_after(action.kind, action.segment, volume);
            return true;
        }
    }
    return false;
}

void spawn_volume_button(engine::ChildSpawner& parent, std::string symbol, SettingsAction action,
                         const engine::Handle<engine::FontSource>& font) {
    parent
        .spawn(menu_centred_box(engine::px(35.0f), engine::px(35.0f)), engine::Button{}, engine::Interaction::None,
               action, engine::BackgroundColor{menu_button_rest_color})
        .with_children([&](engine::ChildSpawner& button) {
            // The symbol lets the pointer through to the button under it, which carries the
            // action.
            button.spawn(engine::Node{}, menu_text(std::move(symbol), 22.0f, font), engine::FocusPolicy::Pass);
        });
}

void spawn_volume_row(engine::ChildSpawner& parent, VolumeChannel channel, std::string label,
                      const SettingsResource& settings, const engine::Handle<engine::FontSource>& font) {
    const float volume = channel_volume(settings, channel);
    const std::uint8_t level = volume_level(volume);

    engine::Node group{.width = engine::percent(100.0f),
                       .align_items = engine::AlignItems::Center,
                       .flex_direction = engine::FlexDirection::Column,
                       .row_gap = engine::px(8.0f)};

    engine::Node line{.width = engine::percent(100.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::Center,
                      .flex_direction = engine::FlexDirection::Row,
                      .column_gap = engine::px(10.0f)};

    engine::Node bar{.height = engine::px(30.0f),
                     .flex_direction = engine::FlexDirection::Row,
                     .flex_grow = 1.0f,
                     .column_gap = engine::px(4.0f)};

    // A basis of 0 with equal growth shares the width of the bar evenly among the segments.
    engine::Node segment{.height = engine::percent(100.0f), .flex_grow = 1.0f, .flex_basis = engine::px(0.0f)};

    parent.spawn(group).with_children([&](engine::ChildSpawner& row) {
        // Only the label of the row is translated; the symbols and the percentage read the same in
        // both languages.
        row.spawn(menu_localized_text(std::move(label), 22.0f, font));
        row.spawn(line).with_children([&](engine::ChildSpawner& controls) {
            spawn_volume_button(controls, "-", {SettingsActionKind::VolumeDown, channel, 0}, font);
            controls.spawn(bar).with_children([&](engine::ChildSpawner& segments) {
                for (std::uint8_t i = 0; i < segment_count; ++i) {
                    // Each segment carries two numbers: VolumeSegment holds the index from 0 that
                    // its colour needs, and the action holds the level from 1 that a click sets.
                    // The first segment has index 0 and sets level 1.
                    segments.spawn(
                        segment, engine::Button{}, button_style::StaticButton{}, engine::Interaction::None,
                        SettingsAction{SettingsActionKind::SetVolume, channel, static_cast<std::uint8_t>(i + 1)},
                        VolumeSegment{channel, i}, engine::BorderRadius::all(engine::px(4.0f)),
                        engine::BackgroundColor{segment_color(i, level)});
                }
            });
            spawn_volume_button(controls, "+", {SettingsActionKind::VolumeUp, channel, 0}, font);
        });
        // The marker lets refresh_volume_display find this text and tells it which channel to
        // show.
        row.spawn(engine::Node{}, menu_text(volume_percent_text(volume), 18.0f, font), VolumeLabel{channel});
    });
}

// Builds the panel from the current settings, so it is right at once, without waiting for a
// change.
void spawn_settings_panel(engine::Commands& commands, const AssetsResource& assets, const SettingsResource& settings,
                          engine::Query<engine::Entity, engine::With<SettingsPanel>>& panels) {
    // Removes a panel that is already open, so that opening again replaces it instead of stacking
    // a second one.
    for (auto [panel] : panels) commands.entity(panel).despawn();
    const engine::Handle<engine::FontSource>& font = assets.font;

    engine::Node backdrop = menu_centred_box(engine::percent(100.0f), engine::percent(100.0f));
    // Taken out of the layout flow, so the backdrop covers the window without moving the screen
    // beneath it.
    backdrop.position_type = engine::PositionType::Absolute;

    engine::Node box{.width = engine::px(460.0f),
                     .max_width = engine::percent(95.0f),
                     .align_items = engine::AlignItems::Center,
                     .padding = engine::UiRect::all(engine::px(24.0f)),
                     .border = engine::UiRect::all(engine::px(2.0f)),
                     .flex_direction = engine::FlexDirection::Column,
                     .row_gap = engine::px(20.0f)};

    // The backdrop is itself a button whose action is Close, so a click beside the box closes the
    // panel. It also carries the SettingsPanel marker, which makes it the entity that closing
    // despawns.
    commands
        .spawn(backdrop, engine::Button{}, button_style::StaticButton{}, engine::Interaction::None, SettingsPanel{},
               SettingsAction{SettingsActionKind::Close}, engine::BackgroundColor{backdrop_color},
               engine::GlobalZIndex{settings_panel_z_index})
        .with_children([&](engine::ChildSpawner& root) {
            // Blocks the pointer so that a click on the box is not a click on the backdrop.
            root.spawn(box, engine::BorderColor::all(box_border_color), engine::BorderRadius::all(engine::px(14.0f)),
                       engine::BackgroundColor{box_color}, engine::FocusPolicy::Block)
                .with_children([&](engine::ChildSpawner& panel) {
                    panel.spawn(menu_localized_text("Settings", 44.0f, font));
                    spawn_volume_row(panel, VolumeChannel::Music, "Music", settings, font);
                    spawn_volume_row(panel, VolumeChannel::Effects, "Effects", settings, font);
                    panel.spawn(menu_localized_text("Language", 22.0f, font));
                    panel
                        .spawn(menu_centred_box(engine::px(220.0f), engine::px(35.0f)), engine::Button{},
                               engine::Interaction::None, SettingsAction{SettingsActionKind::ToggleLanguage},
                               engine::BackgroundColor{menu_button_rest_color})
                        .with_children([&](engine::ChildSpawner& button) {
                            // Shows the current language, not the one a click would switch to. It
                            // is plain text with a marker, rewritten by refresh_language_display.
                            button.spawn(engine::Node{},
                                         menu_text(std::string(language_name(settings.language)), 18.0f, font),
                                         LanguageLabel{}, engine::FocusPolicy::Pass);
                        });
                    panel
                        .spawn(menu_centred_box(engine::px(220.0f), engine::px(40.0f)), engine::Button{},
                               engine::Interaction::None, SettingsAction{SettingsActionKind::Close},
                               engine::BackgroundColor{menu_button_rest_color})
                        .with_children([&](engine::ChildSpawner& button) {
                            button.spawn(menu_localized_text("Close", 18.0f, font), engine::FocusPolicy::Pass);
                        });
                });
        });
}

// The two queries divide the action nodes between them: ordinary buttons get hover colours, while
// segments and backdrop are left out, since hovering would overwrite the colour that shows the
// level or dims the screen. The Changed filter makes a press count once, not on each frame it is
// held.
void handle_settings_actions(
    engine::Commands commands, engine::ResMut<SettingsResource> settings,
    engine::Query<engine::Entity, const engine::Interaction&, const SettingsAction&,
                  engine::Mut<engine::BackgroundColor>, engine::Changed<engine::Interaction>,
                  engine::Without<VolumeSegment>, engine::Without<SettingsPanel>>
        buttons,
    engine::Query<const engine::Interaction&, const SettingsAction&, engine::Changed<engine::Interaction>,
                  engine::Or<engine::With<VolumeSegment>, engine::With<SettingsPanel>>>
        quiet_targets,
    engine::Query<engine::Entity, engine::With<SettingsPanel>> panels) {
    // Presses from both queries are gathered first and then handled in one place, ordinary buttons
    // before segments and backdrop.
    std::vector<SettingsAction> pressed;
    for (auto [entity, interaction, action, background] : buttons) {
        // Called for every changed button, pressed or not, because the call also sets the hover
        // and rest colours.
        if (react_to_interaction(interaction, background)) pressed.push_back(action);
    }
    for (auto [interaction, action] : quiet_targets) {
        if (interaction == engine::Interaction::Pressed) pressed.push_back(action);
    }
    for (const SettingsAction& action : pressed) {
        if (action.kind == SettingsActionKind::Close) {
            for (auto [panel] : panels) commands.entity(panel).despawn();
            // Goes on to the next action instead of returning, so another press gathered in the
            // same run still takes effect.
            continue;
        }
        // The settings are opened for writing only for a real settings action, so hovering or
        // closing does not make the refresh systems run through their work.
        apply_settings_action(action, *settings);
    }
}

void refresh_volume_display(engine::Res<SettingsResource> settings,
                            engine::Query<const VolumeSegment&, engine::Mut<engine::BackgroundColor>> segments,
                            engine::Query<const VolumeLabel&, engine::Mut<engine::Text>> labels) {
    if (!settings.is_changed()) return;
    for (auto [segment, background] : segments) {
        // Every segment is recoloured from the settings, as one click can change several: from
        // level 2 to 7, five segments light up.
        background->color = segment_color(segment.index, volume_level(channel_volume(*settings, segment.channel)));
    }
    for (auto [label, text] : labels) text->text = volume_percent_text(channel_volume(*settings, label.channel));
}

// Runs on any settings change, a volume step included, and then writes the same name again.
void refresh_language_display(engine::Res<SettingsResource> settings,
                              engine::Query<engine::Mut<engine::Text>, engine::With<LanguageLabel>> labels) {
    if (!settings.is_changed()) return;
    for (auto [text] : labels) text->text = std::string(language_name(settings->language));
}

// All three systems run on every update, whether a panel is open or not; without one their queries
// find no nodes and nothing happens.
void SettingsPanelPlugin::build(engine::App& app) const {
    app.add_systems(engine::Update,
                    engine::systems(engine::system<handle_settings_actions>(), engine::system<refresh_volume_display>(),
                                    engine::system<refresh_language_display>()));
}

}  // namespace velmorin::game_state::common
