/*
 * Turns model values into the English sentences and names shown for heroes, abilities, equipment
 * and effects. effect_description visits the effect's variant with Describe, whose overloads
 * either append a fixed sentence or fill the holes of a pattern. Nested values such as triggers,
 * durations, glyphs and traps are turned into text first and then inserted as fragments, so their
 * wording has to fit the sentence around them. The visits name each alternative without a
 * catch-all, so a new alternative does not compile until it has a text.
 */
#include "rules/texts.hpp"

#include <initializer_list>

namespace rules {

namespace {

using model::AbilityEffect;
using model::EffectDuration;

// Takes an unsigned value, so a negative amount passed here would convert to a huge number.
// Amounts that can go below zero use signed_number instead.
std::string number(std::uint64_t value) { return std::to_string(value); }

// Signed amounts show their sign, "+" included; zero is "0".
std::string signed_number(std::int32_t value) { return (value > 0 ? "+" : "") + std::to_string(value); }

// Appends `pattern` with each "{}" replaced by the next value.
void fill(std::string& out, std::string_view pattern, std::initializer_list<std::string_view> values) {
    // The values are views, often of temporary strings built in the call itself. Those temporaries
    // last until the calling statement ends, which is long enough because fill copies the
    // characters into `out` and keeps no view.
    auto next = values.begin();
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t hole = pattern.find("{}", at);
        // When no hole or no value is left, the rest of the pattern is copied as it is. A hole
        // without a value therefore stays visible as "{}", and surplus values are ignored.
        if (hole == std::string_view::npos || next == values.end()) {
            out.append(pattern.substr(at));
            return;
        }
        // For "Heal the target for {}" with "12", the hole is at 20: the first 20 characters are
        // copied, then "12", and `at` becomes 22, the pattern's size, which ends the loop.
        out.append(pattern.substr(at, hole - at));
        out.append(*next++);
        // The search moves on in the pattern, not in the output, so an inserted value that itself
        // contains "{}" is not filled again.
        at = hole + 2;
    }
}

// Each alternative gives a complete sentence, which Describe appends without adding to it. The
// percentage forms state which health or damage they are taken from, and that power and resistance
// play no part.
std::string special_damage_text(const model::SpecialDamageKind& kind) {
    using K = model::SpecialDamageKind;
    std::string out;
    std::visit(model::overloaded{
                   [&](const K::ToSelf& k) { fill(out, "Do {} damage to self", {number(k.amount)}); },
                   [&](const K::ToSelfPercentTargetCurrentHealth& k) {
                       fill(out,
                            "Do damage to self for {}% of target current health. Damage are not affected by power "
                            "or resistance",
                            {number(k.percent)});
                   },
                   [&](const K::PercentCurrentHealth& k) {
                       fill(out,
                            "Do damage to target for {}% of target current health. Damage are not affected by "
                            "power or resistance",
                            {number(k.percent)});
                   },
                   [&](const K::PercentMaxHealth& k) {
                       fill(out,
                            "Do damage to target for {}% of target max health. Damage are not affected by power "
                            "or resistance",
                            {number(k.percent)});
                   },
                   [&](const K::PercentMissingHealth& k) {
                       fill(out,
                            "Do damage to target for {}% of target missing health. Damage are not affected by "
                            "power or resistance",
                            {number(k.percent)});
                   },
                   [&](const K::PercentByDamageReceivedOnTurn& k) {
                       fill(out,
                            "Do damage to target for {}% of total damage the target received this turn. Damage "
                            "are not affected by power or resistance",
                            {number(k.percent)});
                   },
               },
               kind.value);
    return out;
}

std::string filter_text(const model::EffectTargetFilter& filter) {
    using F = model::EffectTargetFilter;
    // The lambdas return their text directly, and std::visit wants the same return type from each
    // of them. That is why the literals are wrapped in std::string: NewHero has to build its text
    // and cannot return a literal.
    return std::visit(model::overloaded{
                          [](const F::All&) { return std::string("Apply to all heros"); },
                          [](const F::Injured&) { return std::string("Apply to all injured heros"); },
                          [](const F::Allies&) { return std::string("Apply to all allies"); },
                          [](const F::NewHero& f) {
                              std::string out;
                              fill(out, "Apply to new hero when spawning, {}", {duration_text(f.duration)});
                              return out;
                          },
                      },
                      filter.value);
}

// Basic and BasicWithoutCenter share one wording. OnTheWay has no size, so its text is assigned
// rather than filled.
std::string area_text(const model::AreaShape& shape) {
    using S = model::AreaShape;
    std::string out;
    std::visit(model::overloaded{
                   [&](const S::Basic& s) { fill(out, "Apply on an area of size {}", {number(s.size)}); },
                   [&](const S::BasicWithoutCenter& s) { fill(out, "Apply on an area of size {}", {number(s.size)}); },
                   [&](const S::Front& s) { fill(out, "Apply on a front area of size {}", {number(s.size)}); },
                   [&](const S::FrontLine& s) { fill(out, "Apply on a line of size {}", {number(s.size)}); },
                   [&](const S::OnTheWay&) { out = "Apply to all unit next to the movement path"; },
               },
               shape.value);
    return out;
}

// The number of cells is shown as stored in the model. How far a target really moves on the board
// is not worked out here.
std::string displacement_text(const model::DisplacementKind& kind) {
    using K = model::DisplacementKind;
    std::string out;
    std::visit(model::overloaded{
                   [&](const K::Push& k) { fill(out, "Push target for {} cells", {number(k.cells)}); },
                   [&](const K::Pull& k) { fill(out, "Pull target for {} cells", {number(k.cells)}); },
                   [&](const K::Scatter& k) {
                       fill(out, "Scatter all targets from center, for {} cells", {number(k.cells)});
                   },
               },
               kind.value);
    return out;
}

// Returns a fragment, not a sentence: Describe puts it after "Put a glyph " and adds the duration.
// A PA glyph of 2 lasting 3 turns reads "Put a glyph of +2 PA, for 3 turns". New wordings must
// start in lower case and carry no final punctuation.
std::string glyph_text(const model::GlyphEffect& glyph) {
    using G = model::GlyphEffect;
    std::string out;
    std::visit(model::overloaded{
                   [&](const G::Damage& g) {
                       fill(out, "doing {} damage that are not affected by power or resistance", {number(g.amount)});
                   },
                   [&](const G::Reach& g) { fill(out, "of {} Reach", {signed_number(g.amount)}); },
                   [&](const G::PA& g) { fill(out, "of {} PA", {signed_number(g.amount)}); },
                   [&](const G::PM& g) { fill(out, "of {} PM", {signed_number(g.amount)}); },
                   [&](const G::Health& g) { fill(out, "restoring {} health", {number(g.amount)}); },
               },
               glyph.value);
    return out;
}

// Only Regenerate lasts over time, so only its text includes a duration; the other two describe a
// single heal.
std::string special_heal_text(const model::AbilityEffectSpecialHeal& heal) {
    using H = model::AbilityEffectSpecialHeal;
    std::string out;
    std::visit(model::overloaded{
                   [&](const H::Regenerate& h) {
                       fill(out, "Restore {} health at beggining of turn, {}",
                            {number(h.amount), duration_text(h.duration)});
                   },
                   [&](const H::HealByDamage& h) {
                       fill(out, "Do {} damage and restore as much life", {number(h.amount)});
                   },
                   [&](const H::PercentMissingHealth& h) {
                       fill(out, "Restore {}% missing health", {number(h.percent)});
                   },
               },
               heal.value);
    return out;
}

std::string_view invocation_text(model::InvocationKind kind) {
    using K = model::InvocationKind;
    // There is no default case, which lets compilers warn when a new kind is not handled. Greed
    // breaks out to the last return, so the function still returns a text for a value outside the
    // enumeration. The results are views of literals and stay valid for the whole run.
    switch (kind) {
        case K::Apprentice: return "Invoke the Apprentice";
        case K::MagicDial: return "Invoke a MagicDial";
        case K::Double: return "Invoke a Double";
        case K::Sincere: return "Invoke the Sincere";
        case K::Tree: return "Invoke the Tree";
        case K::Diciple: return "Invoke the Diciple";
        case K::DragonRobot: return "Invoke the DragonRobot";
        case K::Workbench: return "Invoke a Workbench";
        case K::Greed: break;
    }
    return "Invoke a Greed";
}

std::string trap_text(const model::AbilityEffectTrap& trap) {
    using T = model::AbilityEffectTrap;
    std::string out;
    std::visit(model::overloaded{
                   [&](const T::Damage& t) {
                       fill(out, "Put an invisible trap doing {} damage if triggered", {number(t.damage)});
                   },
                   [&](const T::Death&) { out = "Put a trap killing if triggered"; },
                   // The text names the size first, the damage second.
                   [&](const T::AoeDamage& t) {
                       // fill matches values to holes by position only. Swapping these two would
                       // still compile but would report the damage as the size: size 2 with damage
                       // 30 must read "of size 2 doing 30 damage".
                       fill(out, "Put an invisible trap with an area of size {} doing {} damage if triggered",
                            {number(t.size), number(t.damage)});
                   },
               },
               trap.value);
    return out;
}

// The text forms the first half of a shield's description, with the duration following after a
// comma, so it must not end with punctuation. As in invocation_text, the last enumerator shares
// the final return with unknown values.
std::string_view state_text(model::SpecialState state) {
    using S = model::SpecialState;
    switch (state) {
        case S::Invulnerability: return "Target cannot receive damage";
        case S::Immunity: return "Target cannot receive effect of enemy abilities other than damage";
        case S::ReflectDamage: return "Target reflect damage to caster";
        case S::Untargetable: return "Target cannot be targetted by abilities";
        case S::InvulnerabilityToRangeAttack: break;
    }
    return "Target cannot receive damage of hero not next to him";
}

// Gives a whole sentence, and Forbidden is the answer for a kind that matches no case.
std::string_view cell_text(model::CellKind kind) {
    switch (kind) {
        case model::CellKind::Occulting: return "Transform cell to an occulting cell";
        case model::CellKind::NonOcculting: return "Transform cell to a non occulting cell";
        case model::CellKind::Forbidden: break;
    }
    return "Transform into a forbidden cell";
}

// One overload per effect variant; each appends the description to `out`.
struct Describe {
    // Refers to the caller's string, which must outlive this object. The overloads only append, so
    // text already in the string is kept and several descriptions can be joined in one buffer.
    std::string& out;
    using E = AbilityEffect;

    // Shorthand for the patterns whose single hole is the duration. The inserted text is either
    // "for N turns" or "forever", so a pattern must read well with both.
    void timed(std::string_view pattern, const EffectDuration& d) { fill(out, pattern, {duration_text(d)}); }

    void operator()(const E::Damage& e) { fill(out, "Do {} damage to the target", {number(e.amount)}); }
    void operator()(const E::SpecialDamage& e) { out += special_damage_text(e.kind); }
    void operator()(const E::ChangeCharacteristic& e) {
        // The label already holds the sign, the amount and the name. A +2 PA change for 3 turns
        // reads "Target gets +2 PA for 3 turns", so the pattern must not add a sign of its own.
        fill(out, "Target gets {} {}", {characteristic_label(e.characteristic), duration_text(e.duration)});
    }
    void operator()(const E::ChangeCharacteristicSelf& e) {
        // Same label and duration as for a target; only the subject tells the player that the
        // caster is the one affected.
        fill(out, "Caster gets {} {}", {characteristic_label(e.characteristic), duration_text(e.duration)});
    }
    void operator()(const E::MoveToPosition&) { out += "Directly move to the selected position"; }
    void operator()(const E::SwapPosition&) { out += "Swap position with target"; }
    void operator()(const E::SwapPositionWhenDamaged& e) {
        timed("When damaged, swap position with the caster, {}", e.duration);
    }
    void operator()(const E::Lift&) { out += "Lift the target"; }
    void operator()(const E::Throw&) { out += "Throw the lifted target"; }
    // Names who is affected and when. The filter's sentence is the whole description.
    void operator()(const E::ApplyMany& e) { out += filter_text(e.filter); }
    void operator()(const E::Invisibility& e) { timed("Get invisibility {}", e.duration); }
    void operator()(const E::RevealInvisibility&) { out += "Reveal invisible enemies"; }
    void operator()(const E::Silence& e) { timed("Target cannot cast abilities {}", e.duration); }
    void operator()(const E::Immobilization& e) { timed("Target cannot move {}", e.duration); }
    void operator()(const E::Aoe& e) { out += area_text(e.shape); }
    void operator()(const E::Move& e) { out += displacement_text(e.displacement); }
    void operator()(const E::MoveBySymmetry&) { out += "Move everybody by central symetry"; }
    void operator()(const E::Glyph& e) {
        // Two fragments are joined here: glyph_text supplies what the glyph does and duration_text
        // how long it stays.
        fill(out, "Put a glyph {}, {}", {glyph_text(e.glyph), duration_text(e.duration)});
    }
    void operator()(const E::Dot& e) {
        fill(out, "Do {} at the beggining of each turn, {}", {number(e.amount), duration_text(e.duration)});
    }
    void operator()(const E::Heal& e) { fill(out, "Heal the target for {}", {number(e.amount)}); }
    void operator()(const E::SpecialHeal& e) { out += special_heal_text(e.heal); }
    void operator()(const E::DisableRange& e) { timed("Reduce target reach to 1 max, {}", e.duration); }
    void operator()(const E::Invocation& e) { out += invocation_text(e.kind); }
    void operator()(const E::Trap& e) { out += trap_text(e.trap); }
    void operator()(const E::Death&) { out += "Kill the target"; }
    void operator()(const E::Fog& e) { timed("Create a fog that hide all unit inside, {}", e.duration); }
    void operator()(const E::Stabilization& e) {
        timed("Target cannot be moved or lift by abilities {}", e.duration);
    }
    void operator()(const E::PoisonAction& e) {
        // The "1" is part of the wording, not a hole; only the amount and the duration are filled
        // in.
        fill(out, "Do {} damage for each 1 PA used by target, {}", {number(e.amount), duration_text(e.duration)});
    }
    void operator()(const E::AdditionnalDamage& e) {
        fill(out, "Do {} damage to target {}", {number(e.amount), trigger_description(e.trigger)});
    }
    void operator()(const E::SwapDamageAndHeal& e) { timed("Reverse damage and healing {}", e.duration); }
    void operator()(const E::Resurrection&) { out += "Resurect previous dead ally"; }
    // The state sentence comes first and the duration after the comma, as in "Target cannot
    // receive damage, for 2 turns".
    void operator()(const E::Shield& e) { fill(out, "{}, {}", {state_text(e.state), duration_text(e.duration)}); }
    void operator()(const E::CannotTargetCaster& e) {
        timed("Units affected by this ability cannot target the caster {}", e.duration);
    }
    void operator()(const E::LoseBonus& e) { timed("Lose all bonus from abilities and equipments {}", e.duration); }
    void operator()(const E::OnlyAttackCaster& e) { timed("Target can only attack the caster {}", e.duration); }
    void operator()(const E::Disenchant&) { out += "Disenchant the target"; }
    void operator()(const E::DisenchantEnemyEffects&) { out += "Remove effect casted by enemies on target"; }
    void operator()(const E::DisableSummonHero& e) { timed("Target cannot invoke allies nearby {}", e.duration); }
    void operator()(const E::Unsummon& e) { fill(out, "Do {} damage", {number(e.amount)}); }
    void operator()(const E::MutateDecor& e) { out += cell_text(e.kind); }
    void operator()(const E::ChainAbility&) { out += "Next ability will hit all nearby heros recursively"; }
    void operator()(const E::DecreaseCooldown& e) {
        fill(out, "Decrease ability cooldown by {}", {number(e.amount)});
    }
    void operator()(const E::CancelHeroCallCooldown&) { out += "Cancel all cooldown to cast hero"; }
    void operator()(const E::SavePosition& e) { timed("Save the position {}", e.duration); }
    void operator()(const E::RecordedPosition& e) {
        // The outer parentheses are plain text, so position (3, 4) kept for 2 turns reads "Saved
        // position (3, 4) for 2 turns". The coordinates go through number because they are
        // unsigned.
        fill(out, "Saved position ({}, {}) {}",
             {number(e.position.i), number(e.position.j), duration_text(e.duration)});
    }
    void operator()(const E::MoveToRecordPosition&) { out += "Move the target to the previous saved position"; }
    void operator()(const E::AddGold& e) {
        // An unconditional gain has an empty trigger text: no blank may trail.
        std::string text;
        // Built in a local string so that the trimming below can only touch this sentence, never
        // blanks the caller has already written to `out`.
        fill(text, "Gain {} gold {}", {number(e.gold), trigger_description(e.trigger)});
        // With 50 gold and no condition the text is "Gain 50 gold " with a trailing blank. The
        // last other character is at index 11, so erasing from 12 leaves "Gain 50 gold". A text
        // with a condition ends in a letter or digit and is left whole.
        const std::size_t end = text.find_last_not_of(" \t\n\r\f\v");
        text.erase(end == std::string::npos ? 0 : end + 1);
        out += text;
    }
    void operator()(const E::Etheration& e) {
        // The hole is not at the end here: after the duration, fill makes one more pass and copies
        // the closing full stop.
        timed("Lose all blocking, cannot be blocked and can pass through heroes {}.", e.duration);
    }
    void operator()(const E::Possession&) { out += "Hide into target"; }
    void operator()(const E::PossessedBy&) { out += "Possessed: a hero is hidden inside"; }
    void operator()(const E::AlliesSeeThrough& e) {
        timed("Does not block friendly line of sight {}", e.duration);
    }
    void operator()(const E::ControlTarget&) { out += "Control an enemy target"; }
    void operator()(const E::MoveNextToAlly&) { out += "Move next to an ally"; }
};

}  // namespace

std::string_view class_name(model::HeroClass hero_class) { return model::name(hero_class); }

// The bare name, used for display, as opposed to the sentence from invocation_text. The two spell
// some kinds differently, for example "Magic Dial" here and "MagicDial" there, so one cannot be
// cut out of the other.
std::string_view invocation_name(model::InvocationKind kind) {
    using K = model::InvocationKind;
    switch (kind) {
        case K::Apprentice: return "Apprentice";
        case K::MagicDial: return "Magic Dial";
        case K::Double: return "Double";
        case K::Sincere: return "Sincere";
        case K::Tree: return "Tree";
        case K::Diciple: return "Diciple";
        case K::DragonRobot: return "Dragon Robot";
        case K::Workbench: return "Workbench";
        case K::Greed: break;
    }
    return "Greed";
}

// An invocation is recognised before the hero's own name is considered, so a Tree shows as "Tree"
// even if its name field is filled.
std::string hero_display_name(const model::Hero& hero) {
    if (hero.invocation) {
        // A double carries the name of the hero it copies.
        if (*hero.invocation == model::InvocationKind::Double && !hero.name.empty()) {
            return hero.name;
        }
        // Also reached by a Double whose name is empty, which then shows as "Double".
        return std::string(invocation_name(*hero.invocation));
    }
    // For a hero that is not an invocation, the class name stands in when no name was given. Both
    // branches yield a std::string, so the result does not depend on the hero staying alive.
    return hero.name.empty() ? std::string(class_name(hero.class_)) : hero.name;
}

// Appends to `text` rather than replacing it, so a caller can build a longer line piece by piece
// and must clear the string itself if it wants only the name.
void ability_name(model::AbilityId ability, std::string& text) { text += model::name(ability); }

void equipment_name(model::EquipmentId equipment, std::string& text) { text += model::name(equipment); }

// The Describe object is a temporary holding a reference to `text`, which is enough because the
// visit ends within the same statement.
void effect_description(const AbilityEffect& effect, std::string& text) { std::visit(Describe{text}, effect.value); }

// Convenience form for callers without a buffer: it starts from an empty string and runs the
// appending overload on it.
std::string effect_description(const AbilityEffect& effect) {
    std::string text;
    effect_description(effect, text);
    return text;
}

// Returns a fragment meant to follow another sentence, as the extra damage and gold effects do.
// Only OnDamageReceived and OnHeroSpawn carry a duration. Always leaves the result empty, so a
// caller that puts a blank before the fragment has to expect nothing after it.
std::string trigger_description(const model::EffectTrigger& trigger) {
    using T = model::EffectTrigger;
    std::string out;
    std::visit(model::overloaded{
                   [&](const T::OnDamageReceived& t) {
                       fill(out, "when target receive damage, {}", {duration_text(t.duration)});
                   },
                   [&](const T::IfMaxHealth&) { out = "only if target has maximum health"; },
                   [&](const T::IfHaveDot&) { out = "only if target has some damage on time"; },
                   [&](const T::TargetHasMoreHealthThan& t) {
                       fill(out, "only if target has more health than {}", {number(t.health)});
                   },
                   [&](const T::SelfHasLessHealthThan& t) {
                       fill(out, "only if caster has less health than {}", {number(t.health)});
                   },
                   [&](const T::NoHeroAdjacent&) { out = "only if there is no hero adjacent"; },
                   [&](const T::OnHeroSpawn& t) {
                       fill(out, "when any hero is invoked, {}", {duration_text(t.duration)});
                   },
                   [&](const T::OnEnnemyHitted&) { out = "only if an enemy is hitted"; },
                   [&](const T::Always&) {},
               },
               trigger.value);
    return out;
}

std::string characteristic_label(const model::Characteristic& entry) {
    using K = model::CharacteristicKind;
    // Starts with the Invocation wording, so that kind and a value outside the enumeration both
    // end with a usable pattern.
    std::string_view pattern = "{} Invocation";
    switch (entry.kind) {
        case K::PA: pattern = "{} PA"; break;
        case K::PM: pattern = "{} PM"; break;
        case K::PO: pattern = "{} PO"; break;
        case K::Health: pattern = "{} Health"; break;
        case K::Power: pattern = "{} Power"; break;
        case K::Healing: pattern = "{} Healing"; break;
        case K::Resistance: pattern = "{} Resistance"; break;
        case K::Blocking: pattern = "{} Blocking"; break;
        case K::Dodge: pattern = "{} Dodge"; break;
        case K::Invocation: break;
    }
    std::string out;
    // The sign is always shown for a non-zero amount: 2 with PA gives "+2 PA", and -1 with PM
    // gives "-1 PM".
    fill(out, pattern, {signed_number(entry.amount)});
    return out;
}

std::string duration_text(const EffectDuration& duration) {
    // get_if gives a null pointer when the duration holds another alternative, so whatever is not
    // a count of turns reads "forever". A new kind of duration would get that text without a
    // compile error, unlike the visits elsewhere.
    if (const auto* turns = duration.get_if<EffectDuration::ForTurnTimes>()) {
        std::string out;
        fill(out, "for {} turns", {number(turns->turns)});
        return out;
    }
    return "forever";
}

// Returns a view, not a copy. Use it while the squad exists and its name is unchanged, and do not
// call this on a temporary squad if the result is to be kept.
std::string_view squad_text(const model::Squad& squad) { return squad.name; }

}  // namespace rules
