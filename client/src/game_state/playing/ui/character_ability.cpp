/*
 * Builds the row of ability buttons for the selected character and turns presses on it into
 * messages. One system rebuilds the whole row when the selection, the character's action record or
 * the turn changes, and greys it when nobody is playing or nothing is selected. Whether a button
 * is active is decided at that moment and stored as the components it carries, which the press
 * system filters on. That second system recolours active buttons and writes the button's own event
 * component as the message, after testing an ability once more against the character's present
 * state. The container must have been spawned by the setup system before a rebuild can fill it.
 */
#include "game_state/playing/ui/character_ability.hpp"

#include "engine/log/log.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/playing/ui/character_ability_tooltip.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "rules/abilities.hpp"
#include "rules/characteristics.hpp"
#include "rules/texts.hpp"

namespace velmorin::game_state::playing::ui::character_ability {

using namespace ui_component::panel_style;
using namespace ui_component::text;

namespace {

// The cost floats over the dark scene behind the bar, where the ability blue is hard to read.
const engine::Color affordable_cost_color = legible_on(ability_blue, engine::Color::black());

using engine::percent;
using engine::px;

// What every button of the bar starts with, active or not.
void make_button(engine::EntityCommands& button, bool active, engine::Color active_color) {
    // The two branches leave different markers on the button, and the queries rely on them. An
    // inactive button carries StyledButton, which keeps it out of the hover and press system, so
    // it can neither be recoloured there nor send a message.
    if (active) {
        button.insert(engine::Button{}, engine::BackgroundColor{active_color});
    } else {
        button.insert(button_style::StyledButton{}, engine::Interaction::None, engine::BackgroundColor{idle_color});
    }
}

engine::Node button_node(float padding) {
    return engine::Node{.height = px(35.0f),
                        .align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::Center,
                        .margin = {.left = px(10.0f), .right = px(0.0f), .top = px(0.0f), .bottom = px(0.0f)},
                        .padding = engine::UiRect::all(px(padding))};
}

// Absolute position takes the badge out of the button's own row, so it does not push the icon and
// name aside. The negative top lifts it 16 px above the button's upper edge. The side left on auto
// lets the badge keep the width of its content.
engine::Node badge_node(bool on_right) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = on_right ? engine::auto_val() : px(2.0f),
                        .right = on_right ? px(2.0f) : engine::auto_val(),
                        .top = px(-16.0f)};
}

void spawn_move_button(engine::ChildSpawner& bar, const common::AssetsResource& assets, bool blocked) {
    engine::EntityCommands button = bar.spawn(button_node(5.0f), UiCharacterAbilityEvent{move_button});
    make_button(button, !blocked, move_green);
    button.with_children([&](engine::ChildSpawner& inside) {
        engine::Node icon{.height = percent(100.0f)};
        inside.spawn(icon, engine::UiImage{.image = assets.move_image}, pass_through());
    });
}

// Shows one ability with its cost at the upper left and, when it has a cooldown, the turns at the
// upper right. The pa passed in is what the character has left now, not its base value.
void spawn_ability_button(engine::ChildSpawner& bar, const common::AssetsResource& assets,
                          const common::AbilityIcons& icons, model::AbilityId ability, bool blocked,
                          const three_d::CharacterActionDone& done, std::int32_t pa) {
    const std::uint8_t id = std::uint8_t(ability);
    const std::int32_t cost = ability_pa_cost(ability);
    const auto cooling = done.cooldowns.find(id);
    // Presence in the map is what counts as cooling down; the stored number is only used for the
    // badge text.
    const bool is_cooling = cooling != done.cooldowns.end();
    engine::Node node = button_node(10.0f);
    node.min_width = px(70.0f);
    engine::EntityCommands button = bar.spawn(node, UiCharacterAbilityEvent{id});
    // The active state is fixed here and does not follow later changes by itself. It stays until
    // the bar is rebuilt or greyed.
    make_button(button, ability_button_active(blocked, is_cooling, cost, pa), ability_blue);

    std::string name;
    rules::ability_name(ability, name);
    const std::optional<std::uint8_t> cooldown = rules::ability_cooldown(ability);
    button.with_children([&](engine::ChildSpawner& inside) {
        character_ability_tooltip::spawn_ability_tooltip(inside, assets, ability);
        engine::Node icon = sized_node(px(24.0f), px(24.0f));
        icon.margin.right = px(6.0f);
        inside.spawn(icon, engine::UiImage{.image = common::ability_icon(icons, ability)}, pass_through());
        inside.spawn(engine::Node{}, panel_text(name, 14.0f, assets.font), common::LocalizedText{.key = name},
                     pass_through());
        // The colour depends on cost against pa alone. On the opponent's turn the button is
        // inactive, yet an affordable cost keeps its normal colour. A cost of 4 with 3 PA left is
        // red, a cost of 3 is not.
        inside.spawn(badge_node(false),
                     panel_text(std::to_string(cost) + " PA", 12.0f, assets.font, cost > pa ? warning_red : affordable_cost_color),
                     pass_through());
        // An ability without a cooldown gets no right badge. This leaves only the lambda, after
        // the tooltip, icon, name and cost have been spawned.
        if (!cooldown) return;
        const std::optional<std::uint64_t> left =
            is_cooling ? std::optional<std::uint64_t>(cooling->second) : std::nullopt;
        // The badge is a row of its own holding text and hourglass, so both move together and both
        // switch on the same is_cooling test.
        inside.spawn(badge_node(true), pass_through()).with_children([&](engine::ChildSpawner& badge) {
            badge.spawn(engine::Node{},
                        panel_text(cooldown_badge_text(*cooldown, left), 12.0f, assets.font,
                                   is_cooling ? warning_red : ready_green),
                        pass_through());
            engine::Node hourglass{.height = px(10.0f),
                                   .margin = {.left = px(2.0f), .right = px(0.0f), .top = px(0.0f),
                                              .bottom = px(0.0f)}};
            badge.spawn(hourglass,
                        engine::UiImage{.image = is_cooling ? assets.hourglass_ko_image : assets.hourglass_ok_image},
                        pass_through());
        });
    });
}

}  // namespace

// Entries of other kinds are skipped, so an ability that costs no PA gives 0 and passes the cost
// test even with 0 PA left.
std::int32_t ability_pa_cost(model::AbilityId ability) {
    std::int32_t cost = 0;
    for (const model::Characteristic& entry : rules::ability_activation_cost(ability))
        if (entry.kind == model::CharacteristicKind::PA) cost += entry.amount;
    return cost;
}

bool bar_blocked(bool local_player_playing, bool character_is_enemy) {
    return !local_player_playing || character_is_enemy;
}

// All three conditions must hold, and the cost may use up the last point: cost 3 with pa 3 is
// active, cost 4 with pa 3 is not.
bool ability_button_active(bool blocked, bool cooling_down, std::int32_t cost, std::int32_t pa) {
    return !blocked && !cooling_down && cost <= pa;
}

std::string cooldown_badge_text(std::uint64_t cooldown, std::optional<std::uint64_t> turns_left) {
    // With no turns left to report the full cooldown is shown alone. Otherwise the first number
    // counts up as turns pass: a cooldown of 3 with 2 turns left reads 1/3, and with 1 left 2/3.
    if (!turns_left) return std::to_string(cooldown);
    // Unsigned on purpose: a count above the cooldown wraps rather than shows a minus sign.
    return std::to_string(cooldown - *turns_left) + "/" + std::to_string(cooldown);
}

// Works from the live components instead of the button's state, since these may have changed after
// the bar was built. It does not look at whose turn it is; that was settled when the button was
// made active or not.
bool ability_press_arms(model::AbilityId ability, const three_d::CharacterComponent& character,
                        const three_d::CharacterActionDone& done, const three_d::AbilityEffectReceived& received) {
    if (done.cooldowns.contains(std::uint8_t(ability))) return false;
    return rules::can_cast_ability(character.hero, ability, done.spent, received.effects);
}

// The bar takes the width left over in its parent, and the zero minimum lets it shrink and wrap
// instead of overflowing. Wrapping in reverse stacks extra rows upwards. The 24 px row gap is
// larger than the 16 px by which badges rise above their button, so they do not reach the row
// above.
engine::Node ability_container_node() {
    return engine::Node{.min_width = px(0.0f),
                        .align_items = engine::AlignItems::FlexEnd,
                        .align_content = engine::AlignContent::FlexStart,
                        .flex_direction = engine::FlexDirection::Row,
                        .flex_wrap = engine::FlexWrap::WrapReverse,
                        .flex_grow = 1.0f,
                        .row_gap = px(24.0f)};
}

namespace {

// Runs through three outcomes: grey the existing bar, leave it alone, or throw it away and build
// it anew. Buttons are never updated one by one, so every value shown comes from the same moment.
void build_ui_character_ability(
    engine::Commands commands, engine::Res<common::AssetsResource> assets, std::optional<engine::Res<common::AbilityIcons>> icons,
    engine::Query<engine::Entity, engine::With<UiAbilityContainer>> containers, CurrentCharacters current,
    PlayingPlayers playing,
    // The current hero leaving the board: it is deselected in the batch that removes it.
    engine::Query<engine::Entity, engine::Added<common::RemovedEntity>,
                  engine::With<common::RemoveComponent<three_d::CurrentCharacter>>>
        removed,
    ActiveButtons active) {
    std::optional<engine::Entity> selected_entity;
    for (auto [entity, character, done, received, enemy, marker] : current) selected_entity = entity;
    // With no current character the lookup uses the placeholder entity, so a missing selection and
    // a failed lookup are both covered by the single test below.
    auto selected = current.get(selected_entity.value_or(engine::Entity::placeholder()));

    if (playing.is_empty() || !selected) {
        // Only buttons that are still active match this query. Once greyed they carry StyledButton
        // and drop out, so the work is not repeated on later runs.
        for (auto [button] : active) {
            // The removal has to be queued before the insertion, because Interaction is in both:
            // the other way round the button would end up without one.
            commands.entity(button).remove<engine::Button>().remove<engine::Interaction>();
            commands.entity(button).insert(button_style::StyledButton{}, engine::Interaction::None,
                                           engine::BackgroundColor{idle_color});
        }
        // Losing the selection keeps the bar greyed; a removed selection empties it.
        if (removed.is_empty()) return;
        // Only the first container is emptied, the same one the rebuild below would fill.
        for (auto [container] : containers) {
            commands.entity(container).despawn_descendants();
            break;
        }
        return;
    }

    auto& [character_entity, character, done, received, enemy, marker] = *selected;
    bool new_turn = false;
    bool local_playing = false;
    // A playing player without the Enemy component is the local one. A change on any playing
    // player's turn marker counts as a new turn.
    for (auto [turn, player_enemy] : playing) {
        new_turn = new_turn || turn.is_changed();
        local_playing = local_playing || player_enemy == nullptr;
    }
    // Without this exit the bar would be despawned and respawned on each run, and the buttons'
    // hover and press state would be lost with it.
    if (!marker.is_added() && !done.is_changed() && !new_turn) return;

    const bool blocked = bar_blocked(local_playing, enemy != nullptr);
    std::optional<engine::Entity> container;
    for (auto [entity] : containers) {
        container = entity;
        break;
    }
    if (!container) return;
    // Checked before the old bar is despawned, so missing icons leave the present buttons in place
    // instead of an empty container.
    if (!icons) {
        engine::log::error(log_target, "Cannot build the ability bar before the ability icons are drawn");
        return;
    }
    commands.entity(*container).despawn_descendants();
    // Spent points and received effects are both taken into account, and the one result is used
    // for all the buttons.
    const std::int32_t pa = rules::current_characteristics(character.hero, done->spent, received.effects).pa;
    engine::ChildSpawner bar(commands, *container);
    spawn_move_button(bar, *assets, blocked);
    for (const model::AbilityId ability : character.hero.abilities)
        spawn_ability_button(bar, *assets, **icons, ability, blocked, *done, pa);
}

void handle_ui_character_ability_action(
    engine::Query<const UiCharacterAbilityEvent&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::Without<button_style::StyledButton>>
        buttons,
    engine::Query<const three_d::CharacterComponent&, const three_d::CharacterActionDone&,
                  const three_d::AbilityEffectReceived&, engine::With<three_d::CurrentCharacter>>
        current,
    engine::MessageWriter<UiCharacterAbilityEvent> events) {
    // The Changed filter means a button held down is handled once, when its state turns to
    // Pressed, and not again while it stays so.
    for (auto [event, interaction, background] : buttons) {
        const bool move = event.ability == move_button;
        switch (interaction) {
            case engine::Interaction::Hovered:
                background->color = move ? engine::Color::srgb(0.1f, 0.35f, 0.1f, 1.0f) : ability_hovered_blue;
                break;
            case engine::Interaction::None: background->color = move ? move_green : ability_blue; break;
            case engine::Interaction::Pressed: {
                background->color = pressed_color;
                if (move) {
                    // Going back to moving needs no cost or cooldown test, so it is sent before
                    // the character is looked up.
                    events.write(event);
                    break;
                }
                // The last current character found, as the bar was built for.
                const three_d::CharacterComponent* character = nullptr;
                const three_d::CharacterActionDone* done = nullptr;
                const three_d::AbilityEffectReceived* received = nullptr;
                for (auto [c, d, r] : current) {
                    character = &c;
                    done = &d;
                    received = &r;
                }
                // The press colour is already set at this point, so a refused press still looks
                // pressed; only the message is withheld.
                if (!character) break;
                // The bar's ids come from hero records, but a byte past the last ability is refused all the same.
                if (event.ability >= model::ability_id_count) break;
                if (ability_press_arms(model::AbilityId(event.ability), *character, *done, *received)) events.write(event);
                break;
            }
        }
    }
}

}  // namespace

// The setup runs after the current character's card is built, so that the bar is added to the
// footer behind it. The message type is registered here because the press system writes it.
void register_character_ability(engine::App& app) {
    using engine::system;
    app.add_message<UiCharacterAbilityEvent>();
    app.add_systems(
        engine::Update,
        interface_systems(PlayingUiPhase::Heroes, system<setup_ui_character_ability<FooterLeft>>()
                              .after<character_current_info::build_ui_character_current_info>(),
                          system<build_ui_character_ability>(), system<handle_ui_character_ability_action>()));
}

}  // namespace velmorin::game_state::playing::ui::character_ability
