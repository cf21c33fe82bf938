/*
 * Keeps the fill and the number of the cards' health bars in step with the characters. A single
 * system matches markers to characters by id, takes health from the hero and the effects received,
 * and writes a width in percent and a text. It makes two passes, one for characters whose effects
 * changed and one for bars that have just appeared.
 */
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"
#include "rules/characteristics.hpp"

#include <string>

namespace velmorin::game_state::playing::ui::ui_component::character_health_bar {

namespace {

using rules::Health;

Health health_of(const three_d::CharacterComponent& character, const three_d::AbilityEffectReceived& received) {
    return rules::current_health(character.hero, received.effects);
}

void set_width(engine::Mut<engine::Node>& node, Health health) {
    node->width = engine::percent(float(health_percentage(health.current, health.maximum)));
}

}  // namespace

std::int32_t shown_health(std::int32_t current) { return current < 0 ? 0 : current; }

std::int32_t health_percentage(std::int32_t current, std::int32_t maximum) {
    // A maximum of 0 or less has no share to show.
    if (maximum <= 0) return 0;
    // Multiplying before dividing keeps the fraction, and 64 bits keep the product from
    // overflowing: 37 of 120 gives 3700 / 120 = 30. Truncation means 1 of 300 gives an empty bar
    // while the number still shows 1.
    const std::int64_t share = std::int64_t(current) * 100 / maximum;
    return share <= 0 ? 0 : std::int32_t(share);
}

namespace {

void change_ui_health_bar(
    engine::Query<engine::Ref<UiCharacterHealthBar>, engine::Mut<engine::Node>> bars,
    engine::Query<engine::Ref<UiCharacterHealthBarText>, engine::Mut<engine::Text>> texts,
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&> characters,
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&,
                  engine::Changed<three_d::AbilityEffectReceived>>
        changed) {
    // There is no break after a match, so a character shown on several cards has them all updated.
    for (auto [character, received] : changed) {
        const Health health = health_of(character, received);
        for (auto [bar, node] : bars)
            if (bar->id == character.id) set_width(node, health);
        for (auto [marker, text] : texts)
            if (marker->id == character.id) text->text = std::to_string(shown_health(health.current));
    }
    // A bar may be spawned long after its character's last change, when the pass above would not
    // reach it. New bars and texts are therefore filled from the unfiltered query.
    for (auto [bar, node] : bars) {
        if (!bar.is_added()) continue;
        for (auto [character, received] : characters)
            if (bar->id == character.id) set_width(node, health_of(character, received));
    }
    for (auto [marker, text] : texts) {
        if (!marker.is_added()) continue;
        for (auto [character, received] : characters)
            if (marker->id == character.id) text->text = std::to_string(shown_health(health_of(character, received).current));
    }
}

}  // namespace

void register_character_health_bar(engine::App& app) {
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Heroes, engine::system<change_ui_health_bar>()));
}

}  // namespace velmorin::game_state::playing::ui::ui_component::character_health_bar
