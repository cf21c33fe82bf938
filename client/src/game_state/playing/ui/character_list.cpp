/*
 * Builds the two rows of hero cards, one for each side, and keeps their order and colours. A
 * character that is added, removed or loses the current mark triggers a rebuild of its side, and
 * numbers kept between runs hold the cards in their places. Pointing at a card recolours it, and
 * pressing one on the local side also sends its character's id as a message. The highlight of the
 * current card is applied after both the rebuild and the pointer handling, because each of them
 * writes card colours too.
 */
#include "game_state/playing/ui/character_list.hpp"

#include "game_state/playing/ui/character_effects_tooltip.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/character_card.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"

#include <algorithm>
#include <numbers>
#include <optional>

namespace velmorin::game_state::playing::ui::character_list {

using namespace ui_component::panel_style;
using namespace ui_component::text;

namespace {

using engine::percent;
using engine::px;

constexpr engine::Color arrow_color = engine::Color::srgb(1.0f, 0.8f, 0.3f, 1.0f);
constexpr engine::Color effects_tooltip_color = engine::Color::srgb(0.05f, 0.055f, 0.065f, 0.96f);
// 35 degrees in radians, about 0.611, as the rotation field expects. Both strokes use it, with
// opposite signs.
constexpr float stroke_angle = 35.0f * std::numbers::pi_v<float> / 180.0f;

void spawn_arrow_stroke(engine::ChildSpawner& arrow, float left, float rotation) {
    engine::Node stroke = sized_node(px(9.0f), px(3.0f));
    stroke.position_type = engine::PositionType::Absolute;
    stroke.left = px(left);
    stroke.top = px(2.0f);
    arrow.spawn(stroke, engine::BackgroundColor{arrow_color}, engine::BorderRadius::max(),
                engine::UiTransform{.rotation_radians = rotation}, pass_through());
}

void spawn_card(engine::ChildSpawner& container, const common::AssetsResource& assets,
                const three_d::CharacterComponent& character, bool current, bool enemy) {
    engine::Node card = sized_node(px(64.0f), px(92.0f));
    card.padding = engine::UiRect::all(px(4.0f));
    card.flex_direction = engine::FlexDirection::Column;
    // The gap goes on the inner side of each card, left for enemies and right for the others, so
    // the outermost card sits flush with its end of the row.
    if (enemy) {
        card.margin.left = px(10.0f);
    } else {
        card.margin.right = px(10.0f);
    }
    engine::EntityCommands button = container.spawn(card, engine::Button{}, UiCharacterListEvent{character.id},
                                                    engine::BackgroundColor{current ? current_color : idle_color});
    // The mark is copied onto the card itself, because the press handler reads it there to decide
    // whether a press selects anything.
    if (enemy) button.insert(common::Enemy{});

    engine::Node arrow = sized_node(px(14.0f), px(10.0f));
    arrow.position_type = engine::PositionType::Absolute;
    arrow.left = percent(50.0f);
    // With a height of 10 px and a bottom offset of -20 px, the arrow hangs from 10 to 20 px below
    // the card's lower edge.
    arrow.bottom = px(-20.0f);

    // At 260 px the tooltip is much wider than its 64 px card, so it is pinned to the card's outer
    // edge and grows inwards: to the left for enemies, to the right for the others.
    engine::Node tooltip{.position_type = engine::PositionType::Absolute,
                         .left = enemy ? engine::auto_val() : px(0.0f),
                         .right = enemy ? px(0.0f) : engine::auto_val(),
                         .top = percent(100.0f),
                         .width = px(260.0f),
                         .margin = {.left = px(0.0f), .right = px(0.0f), .top = px(8.0f), .bottom = px(0.0f)},
                         .padding = engine::UiRect::all(px(8.0f)),
                         .flex_direction = engine::FlexDirection::Column};

    button.with_children([&](engine::ChildSpawner& inside) {
        inside
            .spawn(arrow, UiCharacterCardHoverArrow{character.id}, engine::NodeVisibility::Hidden,
                   engine::UiTransform{.translation_x = percent(-50.0f)}, pass_through())
            .with_children([&](engine::ChildSpawner& strokes) {
                // Strokes 9 px long at offsets 0 and 5 px span the arrow's 14 px width and overlap
                // by 4 px before rotation; the opposite tilts turn them into an arrowhead.
                spawn_arrow_stroke(strokes, 0.0f, -stroke_angle);
                spawn_arrow_stroke(strokes, 5.0f, stroke_angle);
            });
        ui_component::character_card::spawn_ui_character_card(inside, assets, character, {.font_size = 12.0f, .detailed = false});
        // Spawned hidden and with an empty key, and filled at the first hover. The code that fills
        // it searches the card's direct children, so it must not be nested deeper.
        inside.spawn(tooltip, character_effects_tooltip::UiCharacterEffectsTooltip{},
                     character_effects_tooltip::TooltipContent{}, engine::NodeVisibility::Hidden,
                     engine::GlobalZIndex{floating_layer}, engine::BackgroundColor{effects_tooltip_color},
                     engine::BorderRadius::all(px(6.0f)), pass_through());
    });
}

// Throws away one side's cards and spawns them again in the remembered order. Characters and
// containers belong to the enemy side exactly when they carry the Enemy component.
void rebuild_side(engine::Commands& commands, const common::AssetsResource& assets, bool enemy,
                  engine::Query<engine::Entity, const common::Enemy*, engine::With<UiCharacterListContainer>>& containers,
                  ListCharacters& characters, CharacterListOrder& order) {
    // Each container of the side is emptied, but the new cards go into the last one visited.
    std::optional<engine::Entity> last;
    for (auto [container, container_enemy] : containers) {
        if ((container_enemy != nullptr) != enemy) continue;
        commands.entity(container).despawn_descendants();
        last = container;
    }
    // Leaving before order_side means that a side without a container gives out no numbers either.
    if (!last) return;
    std::vector<engine::Entity> collected;
    for (auto [entity, character, current, character_enemy] : characters)
        if ((character_enemy != nullptr) == enemy) collected.push_back(entity);
    engine::ChildSpawner list(commands, *last);
    for (engine::Entity entity : order_side(order, collected)) {
        auto row = characters.get(entity);
        // A listed entity that the query no longer finds is skipped and leaves no empty card.
        if (!row) continue;
        auto& [e, character, current, character_enemy] = *row;
        spawn_card(list, assets, character, current != nullptr, enemy);
    }
}

}  // namespace

void spawn_ui_character_list_container(engine::Commands& commands, engine::Entity header, bool enemy) {
    // The row has the card container as its one child, so the direction does not reorder the
    // cards. It decides which end the container sits at: the right for enemies, the left
    // otherwise.
    engine::Node row{.flex_direction = enemy ? engine::FlexDirection::RowReverse : engine::FlexDirection::Row};
    engine::ChildSpawner column(commands, header);
    column.spawn(row, pass_through()).with_children([&](engine::ChildSpawner& inside) {
        engine::EntityCommands container = inside.spawn(engine::Node{}, UiCharacterListContainer{}, pass_through());
        if (enemy) container.insert(common::Enemy{});
    });
}

// Characters without a number come first, the later collected ahead of the earlier, and numbered
// ones follow from the largest number down. With A numbered 1 and B numbered 2, and C and D
// collected after them without numbers, the order is D, C, B, A. Equal entries compare false both
// ways, which the sort requires.
bool character_list_order_is_less(const CharacterListOrder& order, ListedCharacter a, ListedCharacter b) {
    const auto na = order.numbers.find(a.entity);
    const auto nb = order.numbers.find(b.entity);
    const bool a_numbered = na != order.numbers.end();
    const bool b_numbered = nb != order.numbers.end();
    if (!a_numbered) return b_numbered || a.position > b.position;
    if (!b_numbered) return false;
    return na->second > nb->second;
}

// Returns the entities in display order and numbers the new ones in the given order object. A
// first call with X, Y, Z returns Z, Y, X and numbers them 3, 2, 1. If W then joins, it gets 4 and
// the result is W, Z, Y, X, so newcomers enter at the front and the others keep their sequence.
std::vector<engine::Entity> order_side(CharacterListOrder& order, const std::vector<engine::Entity>& collected) {
    std::vector<ListedCharacter> listed;
    listed.reserve(collected.size());
    for (std::size_t i = 0; i < collected.size(); ++i) listed.push_back({collected[i], i});
    std::stable_sort(listed.begin(), listed.end(), [&](ListedCharacter a, ListedCharacter b) {
        return character_list_order_is_less(order, a, b);
    });
    std::vector<engine::Entity> sorted;
    sorted.reserve(listed.size());
    for (const ListedCharacter& character : listed) sorted.push_back(character.entity);
    // Newcomers are numbered from the last shown up, so the first shown holds the largest
    // number and the cards keep their places at the next rebuild.
    std::uint64_t largest = 0;
    // The search covers both sides, which share one order object, and entries are not erased, so a
    // number is not given out twice.
    for (const auto& [entity, number] : order.numbers) largest = std::max(largest, number);
    for (auto character = sorted.rbegin(); character != sorted.rend(); ++character)
        if (order.numbers.emplace(*character, largest + 1).second) ++largest;
    return sorted;
}

namespace {

// The triggers only tell which side changed; the cards come from the wider character query. A
// removal is noticed through its mark while the entity still exists, so its side can still be
// read. The order is local to this system and lasts from one run to the next.
void build_ui_character_list(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<const common::Enemy*, engine::With<three_d::CharacterComponent>,
                  engine::Or<engine::Added<three_d::CharacterComponent>, engine::Added<common::RemovedEntity>,
                             engine::Added<common::RemoveComponent<three_d::CurrentCharacter>>>>
        triggers,
    engine::Query<engine::Entity, const common::Enemy*, engine::With<UiCharacterListContainer>> containers,
    ListCharacters characters, engine::Local<CharacterListOrder> order) {
    // One rebuild per side is what stays of several in a frame, so each side is built at most once.
    bool rebuild_local = false;
    bool rebuild_enemy = false;
    // A null pointer means the character has no Enemy component and belongs to the local side.
    for (auto [enemy] : triggers) (enemy ? rebuild_enemy : rebuild_local) = true;
    if (rebuild_local) rebuild_side(commands, *assets, false, containers, characters, *order);
    if (rebuild_enemy) rebuild_side(commands, *assets, true, containers, characters, *order);
}

void handle_ui_character_list_action(
    engine::Query<const engine::Interaction&, const UiCharacterListEvent&, const common::Enemy*,
                  engine::Mut<engine::BackgroundColor>, engine::Changed<engine::Interaction>>
        cards,
    engine::Query<const three_d::CharacterComponent&, engine::With<three_d::CurrentCharacter>> current,
    engine::MessageWriter<UiCharacterListEvent> events) {
    for (auto [interaction, card, enemy, background] : cards) {
        switch (interaction) {
            case engine::Interaction::Hovered: background->color = hovered_color; break;
            case engine::Interaction::None: {
                // The card stores an id and not a selection state, so the colour to return to is
                // worked out from the current character once the pointer leaves.
                bool is_current = false;
                for (auto [character] : current) is_current = is_current || character.id == card.character_id;
                background->color = is_current ? current_color : idle_color;
                break;
            }
            case engine::Interaction::Pressed:
                // A press on an enemy card keeps the hover colour and sends nothing, so enemies
                // cannot be selected from the list.
                if (enemy) {
                    background->color = hovered_color;
                } else {
                    background->color = pressed_color;
                    // Only the id is sent; the CurrentCharacter mark is not changed here.
                    events.write(UiCharacterListEvent{card.character_id});
                }
                break;
        }
    }
}

}  // namespace

// Moves the highlight to the current character's card after a selection, a removal or a change of
// pointing.
void set_current_ui_character_list(
    engine::Query<engine::Entity, engine::With<three_d::CharacterComponent>,
                  engine::Or<engine::Added<three_d::CurrentCharacter>, engine::Added<common::RemovedEntity>>>
        marked,
    engine::Query<engine::Entity, engine::With<UiCharacterListEvent>, engine::Changed<engine::Interaction>> pointed,
    engine::Query<const UiCharacterListEvent&, engine::Mut<engine::BackgroundColor>> cards,
    engine::Query<const three_d::CharacterComponent&, engine::With<three_d::CurrentCharacter>> current) {
    // Pointer changes count as well, because the card handler has just written its own colours.
    // This puts current_color back, so the current card keeps it even while hovered.
    if (marked.is_empty() && pointed.is_empty()) return;
    const three_d::CharacterComponent* selected = nullptr;
    for (auto [character] : current) {
        selected = &character;
        break;
    }
    // With nobody current there is no card to highlight, and the colours stay as they are. A
    // deselection also triggers a rebuild of its side, which spawns the cards with fresh colours.
    if (!selected) return;
    // Other cards are reset only if they still hold the current colour, so one that is hovered or
    // pressed keeps its own.
    for (auto [card, background] : cards) {
        if (card.character_id == selected->id) {
            background.set_if_neq(engine::BackgroundColor{current_color});
        } else if (background.read().color == current_color) {
            background->color = idle_color;
        }
    }
}

void register_character_list(engine::App& app) {
    using engine::system;
    // The message type is added along with the systems because the press handler writes to it.
    app.add_message<UiCharacterListEvent>();
    app.add_systems(
        engine::Update,
        interface_systems(PlayingUiPhase::Heroes,
            system<build_ui_character_list_container<HeaderLeft, HeaderRight>>(),
            system<build_ui_character_list>(), system<handle_ui_character_list_action>(),
            system<set_current_ui_character_list>()
                .after<build_ui_character_list>()
                .after<handle_ui_character_list_action>()));
}

}  // namespace velmorin::game_state::playing::ui::character_list
