/*
 * Keeps the tooltip of a hero list card in step with its character while the pointer is on the
 * card. A text key made from the characteristics and the listed effects is stored on the tooltip,
 * and its children are rebuilt only when a fresh key differs from it. The system looks at the
 * cards on each run in the Playing state, not just at changed interactions, so an effect gained
 * during a hover appears without pointing again.
 */
#include "game_state/playing/ui/character_effects_tooltip.hpp"

#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/effect_lines.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "model/debug_text.hpp"

namespace velmorin::game_state::playing::ui::character_effects_tooltip {

using namespace ui_component::panel_style;

std::string stats_line(const rules::Characteristics& values) {
    return "PA " + std::to_string(values.pa) + "  PM " + std::to_string(values.pm) + "  PO " + std::to_string(values.po) +
           "\nPow " + std::to_string(values.power) + "  Res " + std::to_string(values.resistance) + "  Blk " +
           std::to_string(values.blocking) + "  Dod " + std::to_string(values.dodge) + "  Inv " +
           std::to_string(values.invocation);
}

// Keeps the input order, so the same effects in the same order give the same key. The filter
// decides only what is listed; the characteristics are computed from the unfiltered effects.
std::vector<model::AbilityEffect> listed_effects(std::span<const model::AbilityEffect> effects) {
    std::vector<model::AbilityEffect> listed;
    for (const model::AbilityEffect& effect : effects)
        if (!effect.is<model::AbilityEffect::Damage>() && !effect.is<model::AbilityEffect::Heal>()) listed.push_back(effect);
    return listed;
}

// Built from the two things the tooltip draws, so a change in either forces a rebuild. Stats S
// with effects A and B give S, a line break, then "A;B;". A new damage or heal record that leaves
// the stats alone does not change the key.
std::string content_key(const std::string& stats, std::span<const model::AbilityEffect> listed) {
    std::string key = stats + "\n";
    for (const model::AbilityEffect& effect : listed) key += model::debug_text(effect) + ";";
    return key;
}

namespace {

void handle_character_effects_tooltip(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<const engine::Interaction&, const character_list::UiCharacterListEvent&, const engine::Children&> cards,
    engine::Query<engine::Entity, engine::Mut<engine::NodeVisibility>, engine::Mut<TooltipContent>,
                  engine::With<UiCharacterEffectsTooltip>>
        tooltips,
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&,
                  const three_d::CharacterActionDone&>
        characters) {
    for (auto [interaction, card, children] : cards) {
        for (engine::Entity child : children) {
            auto tooltip = tooltips.get(child);
            if (!tooltip) continue;
            auto& [entity, visibility, content] = *tooltip;
            if (interaction == engine::Interaction::None) {
                // Visibility is read before it is written, so a tooltip that is already hidden is
                // not marked as changed. Its content and key are kept, and the next hover can show
                // them again without a rebuild if nothing changed.
                if (visibility.read() != engine::NodeVisibility::Hidden) *visibility = engine::NodeVisibility::Hidden;
                continue;
            }
            bool found = false;
            for (auto [character, received, done] : characters) {
                if (character.id != card.character_id) continue;
                found = true;
                // These are the current values, from the hero, what it has spent and all the
                // effects it carries, including those the list leaves out.
                const std::string stats =
                    stats_line(rules::current_characteristics(character.hero, done.spent, received.effects));
                const std::vector<model::AbilityEffect> listed = listed_effects(received.effects);
                std::string key = content_key(stats, listed);
                // A new tooltip has an empty key, while a built key holds at least a line break,
                // so the first hover fills the tooltip.
                if (content.read().key != key) {
                    content->key = std::move(key);
                    commands.entity(entity).despawn_descendants();
                    // The header keeps its placeholder for the localized key; the panel text below
                    // gets the same pattern with the stats put in.
                    const std::string header =
                        listed.empty() ? "{value}\n\nNo active effect" : "{value}\n\nActive effects";
                    engine::ChildSpawner lines(commands, entity);
                    lines.spawn(engine::Node{},
                                panel_text(common::replace_placeholder(header, "{value}", stats), 12.0f, assets->font),
                                common::LocalizedText{.key = header, .value = stats});
                    for (const model::AbilityEffect& effect : listed)
                        ui_component::effect_lines::spawn_effect_lines(lines, effect, assets->font, assets->coins_image,
                                                                       "- ");
                }
                break;
            }
            // A card with no matching character leaves its tooltip as it was, so a tooltip that
            // was never filled is not opened empty.
            if (found && visibility.read() != engine::NodeVisibility::Inherited)
                *visibility = engine::NodeVisibility::Inherited;
        }
    }
}

}  // namespace

void register_character_effects_tooltip(engine::App& app) {
    app.add_systems(engine::Update,
                    engine::system<handle_character_effects_tooltip>().run_if(engine::in_state(GameState::Playing)));
}

}  // namespace velmorin::game_state::playing::ui::character_effects_tooltip
