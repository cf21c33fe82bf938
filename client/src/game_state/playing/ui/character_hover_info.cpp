/*
 * Finds the character on the tile under the pointer and marks it in two places: an arrow on its
 * list card and a popup placed from its 3D position. Both systems take their target from the same
 * search. The popup is spawned when a target appears, then moved and updated in place, and
 * despawned once there is no target. While it is up, the character's world health bar is hidden
 * and tagged, and the tag decides which bars this code may bring back.
 */
#include "game_state/playing/ui/character_hover_info.hpp"

#include "game_state/playing/ui/character_list.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "rules/characteristics.hpp"
#include "rules/texts.hpp"

#include <algorithm>
#include <cmath>

namespace velmorin::game_state::playing::ui::character_hover_info {

using namespace ui_component::panel_style;
using namespace ui_component::text;

namespace {

using engine::percent;
using engine::px;

// Bottom offset in px of an arrow at rest and the centre of its bobbing. The character list spawns
// its arrows at the same -20 px, so the two values belong together.
constexpr float arrow_rest = -20.0f;

// Offsets in px from the window's left and bottom edges. The left value is where the popup's
// horizontal centre goes, since the popup is shifted left by half its own width.
struct Placement {
    float left = 0.0f;
    float bottom = 0.0f;
};

void spawn_popup(engine::Commands& commands, const common::AssetsResource& assets, Placement placement,
                 const std::string& name, const PopupHealth& health) {
    engine::Node root{.position_type = engine::PositionType::Absolute,
                      .left = px(placement.left),
                      .bottom = px(placement.bottom),
                      .padding = engine::UiRect::all(px(8.0f)),
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = px(4.0f)};
    // The width is a share of the 160 px track, so a percentage of 74 fills 118.4 px.
    engine::Node fill = sized_node(percent(float(health.percentage)), percent(100.0f));
    commands
        .spawn(root, UiCharacterHoverInfo{}, engine::UiTransform{.translation_x = percent(-50.0f)},
               engine::BackgroundColor{tooltip_color}, engine::BorderRadius::all(px(6.0f)),
               engine::GlobalZIndex{floating_layer}, pass_through())
        .with_children([&](engine::ChildSpawner& popup) {
            popup.spawn(engine::Node{}, panel_text(name, 14.0f, assets.font), UiCharacterHoverInfoName{}, pass_through());
            popup.spawn(engine::Node{}, panel_text("Health: " + health.text, 12.0f, assets.font),
                        common::LocalizedText{.key = "Health: {value}", .value = health.text}, UiCharacterHoverInfoHealth{},
                        pass_through());
            popup.spawn(sized_node(px(160.0f), px(8.0f)), engine::BackgroundColor{engine::Color::srgb(0.25f, 0.05f, 0.05f, 1.0f)},
                        pass_through())
                .with_children([&](engine::ChildSpawner& track) {
                    track.spawn(fill, engine::BackgroundColor{engine::Color::srgb(0.22f, 0.65f, 0.21f, 1.0f)},
                                UiCharacterHoverInfoHealthBar{}, pass_through());
                });
        });
}

// The first character with this id decides. An id that matches no character counts as not
// concealed, so its bar can be shown again.
bool is_concealed(ConcealedCharacters& characters, const std::string& id) {
    for (auto [character, invisible, possessed] : characters)
        if (character.id == id) return invisible || possessed;
    return false;
}

// The shown character's bar hides; a bar this popup hid comes back once its
// character is no longer shown, unless something else conceals that character.
void hide_shown_health_bar(engine::Commands& commands, const three_d::CharacterComponent* shown,
                           WorldHealthBars& bars, ConcealedCharacters& concealed) {
    for (auto [entity, bar, visibility, hid] : bars) {
        if (shown && bar.character_id == shown->id) {
            // Applied on each run while the character is shown, since other code may have made the
            // bar visible again in between.
            visibility.set_if_neq(engine::Visibility::Hidden);
            if (!hid) commands.entity(entity).insert(HiddenByHoverInfo{});
        } else if (hid) {
            // The tag goes even when the bar has to stay hidden. From then on this popup no longer
            // claims the bar, and showing it again is left to whatever conceals the character.
            if (!is_concealed(concealed, bar.character_id)) visibility.set_if_neq(engine::Visibility::Inherited);
            commands.entity(entity).remove<HiddenByHoverInfo>();
        }
    }
}

}  // namespace

// At 5 radians per second one cycle takes about 1.26 s. The arrow is at -20 px at time 0 and
// reaches its peak of -17 px about 0.31 s later.
float arrow_bottom(float elapsed_secs) { return 3.0f * std::sin(5.0f * elapsed_secs) + arrow_rest; }

PopupHealth popup_health(const model::Hero& hero, std::span<const model::AbilityEffect> effects) {
    const rules::Health now = rules::current_health(hero, effects);
    PopupHealth health;
    health.maximum = now.maximum;
    // The clamp comes before the percentage and the text, so both use the same value: -5 of 50
    // reads "0 / 50".
    health.current = std::max(0, now.current);
    health.percentage = ui_component::character_health_bar::health_percentage(health.current, health.maximum);
    health.text = std::to_string(health.current) + " / " + std::to_string(health.maximum);
    return health;
}

std::optional<engine::Entity> hovered_character(HoveredTiles& tiles, BoardCharacters& characters) {
    // A hovered tile with nobody on it does not end the search; the next hovered tile is tried.
    for (auto [state, cell] : tiles) {
        if (state.value != three_d::CellEventState::Over) continue;
        for (auto [entity, character, position] : characters)
            if (position.i == cell.i && position.j == cell.j) return entity;
    }
    return std::nullopt;
}

namespace {

void highlight_hovered_character_card(
    engine::Res<engine::Time> time, HoveredTiles tiles, BoardCharacters characters,
    engine::Query<const character_list::UiCharacterCardHoverArrow&, engine::Mut<engine::Node>,
                  engine::Mut<engine::NodeVisibility>>
        arrows) {
    const std::optional<engine::Entity> hovered = hovered_character(tiles, characters);
    // Stays null when nothing is hovered, which hides the arrows below.
    const three_d::CharacterComponent* character = nullptr;
    if (hovered) {
        auto row = characters.get(*hovered);
        if (row) character = &std::get<1>(*row);
    }
    const float bobbing = arrow_bottom(time->elapsed_secs());
    for (auto [arrow, node, visibility] : arrows) {
        // Each arrow is set on each run, so the arrow of a character the pointer has just left is
        // hidden and put back at its rest offset without keeping track of the previous target.
        const bool shown = character && arrow.id == character->id;
        *visibility = shown ? engine::NodeVisibility::Visible : engine::NodeVisibility::Hidden;
        node->bottom = px(shown ? bobbing : arrow_rest);
    }
}

void handle_ui_character_hover_info(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<const engine::Camera&, const engine::GlobalTransform&, engine::With<engine::Camera3d>> cameras,
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows, HoveredTiles tiles,
    BoardCharacters characters,
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&, const engine::GlobalTransform&>
        details,
    engine::Query<engine::Entity, engine::Mut<engine::Node>, engine::With<UiCharacterHoverInfo>> roots,
    engine::Query<engine::Mut<engine::Text>, engine::With<UiCharacterHoverInfoName>> names,
    engine::Query<engine::Mut<common::LocalizedText>, engine::With<UiCharacterHoverInfoHealth>> healths,
    engine::Query<engine::Mut<engine::Node>, engine::With<UiCharacterHoverInfoHealthBar>,
                  engine::Without<UiCharacterHoverInfo>>
        bars,
    WorldHealthBars world_bars, ConcealedCharacters concealed) {
    // These three are set together once the projection succeeds, so a placement that holds a value
    // means both pointers are valid.
    std::optional<Placement> placement;
    const three_d::CharacterComponent* character = nullptr;
    const three_d::AbilityEffectReceived* received = nullptr;
    const std::optional<engine::Entity> hovered = hovered_character(tiles, characters);
    auto camera = cameras.single();
    auto window = windows.single();
    if (hovered && camera && window) {
        auto row = details.get(*hovered);
        if (row) {
            auto& [c, r, transform] = *row;
            const engine::Window& primary = std::get<0>(*window);
            const float height = primary.resolution.height();
            const glm::vec3 anchor = transform.translation() + glm::vec3(0.0f, popup_anchor_height, 0.0f);
            const auto& [projection_camera, camera_transform] = *camera;
            // An anchor that cannot be projected gives no position, and the popup then goes away
            // as if nothing were hovered.
            const std::optional<glm::vec2> screen = engine::world_to_viewport(
                camera_transform.matrix, projection_camera.projection, {primary.resolution.width(), height}, anchor);
            if (screen) {
                // Screen y counts down from the top edge while the node's offset counts up from
                // the bottom. In a window 1080 px high, a y of 300 becomes a bottom offset of 780.
                placement = Placement{screen->x, height - screen->y};
                character = &c;
                received = &r;
            }
        }
    }
    // Has to run before the early return: with a null character it restores the bars hidden for
    // the previous target.
    hide_shown_health_bar(commands, character, world_bars, concealed);
    if (!placement) {
        for (auto [root, node] : roots) commands.entity(root).despawn();
        return;
    }
    const PopupHealth health = popup_health(character->hero, received->effects);
    // As the squad screens show it: a hero without a name by its class, a summon by its kind.
    const std::string name = rules::hero_display_name(character->hero);
    // A new popup is built from this run's values, so nothing is left to update.
    if (roots.is_empty()) {
        spawn_popup(commands, *assets, *placement, name, health);
        return;
    }
    for (auto [root, node] : roots) {
        // The copy keeps the padding and layout and replaces only the two offsets. Comparing whole
        // nodes means a popup that has not moved is not marked as changed.
        node.set_if_neq([&] {
            engine::Node moved = node.read();
            moved.left = px(placement->left);
            moved.bottom = px(placement->bottom);
            return moved;
        }());
    }
    for (auto [text] : names)
        if (text.read().text != name) text->text = name;
    // The health line is changed through its localized value and not its text, so the key and its
    // placeholder stay the same.
    for (auto [localized] : healths)
        if (localized.read().value != health.text) localized->value = health.text;
    for (auto [bar] : bars) {
        const engine::Val width = percent(float(health.percentage));
        if (bar.read().width != width) bar->width = width;
    }
}

}  // namespace

void register_character_hover_info(engine::App& app) {
    using engine::system;
    app.add_systems(
        engine::Update,
        interface_systems(PlayingUiPhase::Heroes,
            system<highlight_hovered_character_card>().after<character_list::set_current_ui_character_list>(),
            // After the battle hides concealed characters' bars, so that its
            // own hiding of the hovered one's is the last word in a frame.
            system<handle_ui_character_hover_info>()));
}

}  // namespace velmorin::game_state::playing::ui::character_hover_info
