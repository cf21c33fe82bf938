/*
 * Gives code that reads or writes payloads one function name, as_tuple, that lists the members of
 * a payload whatever its type. The constraint on each overload admits one exact payload type, so
 * overload resolution does the dispatch and payloads of the same shape do not compete. The
 * returned tuple is a small value whose elements are references into the argument, so it must not
 * outlive the payload. Payloads live in namespace model, so argument-dependent lookup does not
 * find these overloads; a generic caller needs them visible by ordinary or qualified lookup before
 * its own definition.
 */
#pragma once

// Payload elements of every tagged-enumeration variant, in declaration order,
// as tuples of references: one place that the JSON and text forms share, read
// from a const payload and written into a mutable one through the same list.
// Keep in step with the payload structs; the JSON code checks that no field is left out.

#include <concepts>
#include <tuple>
#include <type_traits>

#include "model/changes.hpp"
#include "model/effect_parameters.hpp"
#include "model/ability_effect.hpp"
#include "model/request.hpp"
#include "model/response.hpp"

namespace model::detail {

// A `T`, const or not: `MaybeConst<T> auto& p` takes both with one body.
template <class Self, class T>
concept MaybeConst = std::same_as<std::remove_const_t<Self>, T>;

// EffectDuration
std::tuple<> as_tuple(MaybeConst<EffectDuration::Forever> auto&) { return {}; }
// auto& deduces the constness of the argument. For ForTurnTimes{3} a mutable payload gives a tuple
// of uint64_t&, and assigning 4 to element 0 sets turns to 4; a const payload gives a tuple of
// const uint64_t&, which can only be read.
auto as_tuple(MaybeConst<EffectDuration::ForTurnTimes> auto& p) { return std::tie(p.turns); }

// AreaShape
auto as_tuple(MaybeConst<AreaShape::Basic> auto& p) { return std::tie(p.size); }
// Front, FrontLine and the two basic shapes all hold a single uint32 called size, yet each needs
// its own overload: the constraint compares the type exactly, and there is no common base to
// match.
auto as_tuple(MaybeConst<AreaShape::Front> auto& p) { return std::tie(p.size); }
auto as_tuple(MaybeConst<AreaShape::FrontLine> auto& p) { return std::tie(p.size); }
auto as_tuple(MaybeConst<AreaShape::BasicWithoutCenter> auto& p) { return std::tie(p.size); }
// No member to bind, so the parameter is unnamed. The return type is spelled out because auto
// cannot be deduced from return {}.
std::tuple<> as_tuple(MaybeConst<AreaShape::OnTheWay> auto&) { return {}; }

// DisplacementKind
auto as_tuple(MaybeConst<DisplacementKind::Push> auto& p) { return std::tie(p.cells); }
auto as_tuple(MaybeConst<DisplacementKind::Pull> auto& p) { return std::tie(p.cells); }
auto as_tuple(MaybeConst<DisplacementKind::Scatter> auto& p) { return std::tie(p.cells); }

// GlyphEffect
auto as_tuple(MaybeConst<GlyphEffect::Damage> auto& p) { return std::tie(p.amount); }
// This amount and those of PA and PM are int32 references, while Damage and Health give uint32
// ones, so generic code over the tuple must take both signed and unsigned elements and allow a
// minus sign here.
auto as_tuple(MaybeConst<GlyphEffect::Reach> auto& p) { return std::tie(p.amount); }
auto as_tuple(MaybeConst<GlyphEffect::PA> auto& p) { return std::tie(p.amount); }
auto as_tuple(MaybeConst<GlyphEffect::PM> auto& p) { return std::tie(p.amount); }
auto as_tuple(MaybeConst<GlyphEffect::Health> auto& p) { return std::tie(p.amount); }

// SpecialDamageKind
auto as_tuple(MaybeConst<SpecialDamageKind::ToSelf> auto& p) { return std::tie(p.amount); }
// Member names are lost in the tuple: ToSelf{20} and this payload with percent 20 both yield one
// uint32 of 20. The alternative itself has to be recorded beside the elements for the value to be
// rebuilt.
auto as_tuple(MaybeConst<SpecialDamageKind::ToSelfPercentTargetCurrentHealth> auto& p) { return std::tie(p.percent); }
auto as_tuple(MaybeConst<SpecialDamageKind::PercentCurrentHealth> auto& p) { return std::tie(p.percent); }
auto as_tuple(MaybeConst<SpecialDamageKind::PercentMaxHealth> auto& p) { return std::tie(p.percent); }
auto as_tuple(MaybeConst<SpecialDamageKind::PercentMissingHealth> auto& p) { return std::tie(p.percent); }
auto as_tuple(MaybeConst<SpecialDamageKind::PercentByDamageReceivedOnTurn> auto& p) { return std::tie(p.percent); }

// AbilityEffectSpecialHeal
auto as_tuple(MaybeConst<AbilityEffectSpecialHeal::Regenerate> auto& p) { return std::tie(p.amount, p.duration); }
// One element against Regenerate's two. The duration there is bound as a whole EffectDuration, not
// unfolded into its turns, so generic code must go on into nested tagged values by itself.
auto as_tuple(MaybeConst<AbilityEffectSpecialHeal::HealByDamage> auto& p) { return std::tie(p.amount); }
auto as_tuple(MaybeConst<AbilityEffectSpecialHeal::PercentMissingHealth> auto& p) { return std::tie(p.percent); }

// AbilityEffectTrap
auto as_tuple(MaybeConst<AbilityEffectTrap::Damage> auto& p) { return std::tie(p.damage); }
// Death also names an alternative of AbilityEffect, which lists nothing, and of CharacterChange,
// which lists an id; the enclosing type in the constraint keeps the three apart.
std::tuple<> as_tuple(MaybeConst<AbilityEffectTrap::Death> auto&) { return {}; }
// Both elements are uint32, so exchanging them would still compile and silently swap their
// meaning: AoeDamage{5, 2} must come out as (5, 2), damage 5 and size 2.
auto as_tuple(MaybeConst<AbilityEffectTrap::AoeDamage> auto& p) { return std::tie(p.damage, p.size); }

// EffectTargetFilter
std::tuple<> as_tuple(MaybeConst<EffectTargetFilter::All> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<EffectTargetFilter::Injured> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<EffectTargetFilter::Allies> auto&) { return {}; }
// Of the four filters only this one has an element, so a reader must know the alternative before
// it can tell whether elements follow.
auto as_tuple(MaybeConst<EffectTargetFilter::NewHero> auto& p) { return std::tie(p.duration); }

// EffectTrigger
auto as_tuple(MaybeConst<EffectTrigger::OnDamageReceived> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<EffectTrigger::IfMaxHealth> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<EffectTrigger::IfHaveDot> auto&) { return {}; }
auto as_tuple(MaybeConst<EffectTrigger::TargetHasMoreHealthThan> auto& p) { return std::tie(p.health); }
auto as_tuple(MaybeConst<EffectTrigger::SelfHasLessHealthThan> auto& p) { return std::tie(p.health); }
std::tuple<> as_tuple(MaybeConst<EffectTrigger::NoHeroAdjacent> auto&) { return {}; }
auto as_tuple(MaybeConst<EffectTrigger::OnHeroSpawn> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<EffectTrigger::OnEnnemyHitted> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<EffectTrigger::Always> auto&) { return {}; }

// AbilityEffect
auto as_tuple(MaybeConst<AbilityEffect::Damage> auto& p) { return std::tie(p.amount); }
auto as_tuple(MaybeConst<AbilityEffect::SpecialDamage> auto& p) { return std::tie(p.kind); }
// Where an effect lists a duration beside another element, the duration comes last. Code that
// fills elements by position depends on reader and writer seeing this same order.
auto as_tuple(MaybeConst<AbilityEffect::ChangeCharacteristic> auto& p) { return std::tie(p.characteristic, p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::ChangeCharacteristicSelf> auto& p) { return std::tie(p.characteristic, p.duration); }
// An effect with no elements still needs its overload: code that visits a variant generically has
// to compile for each alternative, and a payload type without an as_tuple would stop the build.
std::tuple<> as_tuple(MaybeConst<AbilityEffect::MoveToPosition> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::SwapPosition> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::SwapPositionWhenDamaged> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::Lift> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::Throw> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::ApplyMany> auto& p) { return std::tie(p.filter); }
auto as_tuple(MaybeConst<AbilityEffect::Invisibility> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::RevealInvisibility> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::Silence> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::Immobilization> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::Aoe> auto& p) { return std::tie(p.shape); }
auto as_tuple(MaybeConst<AbilityEffect::Move> auto& p) { return std::tie(p.displacement); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::MoveBySymmetry> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::Glyph> auto& p) { return std::tie(p.glyph, p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::Dot> auto& p) { return std::tie(p.amount, p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::Heal> auto& p) { return std::tie(p.amount); }
auto as_tuple(MaybeConst<AbilityEffect::SpecialHeal> auto& p) { return std::tie(p.heal); }
auto as_tuple(MaybeConst<AbilityEffect::DisableRange> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::Invocation> auto& p) { return std::tie(p.kind); }
auto as_tuple(MaybeConst<AbilityEffect::Trap> auto& p) { return std::tie(p.trap); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::Death> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::Fog> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::Stabilization> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::PoisonAction> auto& p) { return std::tie(p.amount, p.duration); }
// AdditionnalDamage and AddGold end in a trigger where effects such as PoisonAction end in a
// duration, so the second element cannot be handled by position alone; its type decides.
auto as_tuple(MaybeConst<AbilityEffect::AdditionnalDamage> auto& p) { return std::tie(p.amount, p.trigger); }
auto as_tuple(MaybeConst<AbilityEffect::SwapDamageAndHeal> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::Resurrection> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::Shield> auto& p) { return std::tie(p.state, p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::CannotTargetCaster> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::LoseBonus> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::OnlyAttackCaster> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::Disenchant> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::DisenchantEnemyEffects> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::DisableSummonHero> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::Unsummon> auto& p) { return std::tie(p.amount); }
auto as_tuple(MaybeConst<AbilityEffect::MutateDecor> auto& p) { return std::tie(p.kind); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::ChainAbility> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::DecreaseCooldown> auto& p) { return std::tie(p.amount); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::CancelHeroCallCooldown> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::SavePosition> auto& p) { return std::tie(p.duration); }
// The position comes before the duration, whereas SavePosition has the duration as its sole
// element, so element 0 differs in meaning between the two.
auto as_tuple(MaybeConst<AbilityEffect::RecordedPosition> auto& p) { return std::tie(p.position, p.duration); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::MoveToRecordPosition> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::AddGold> auto& p) { return std::tie(p.gold, p.trigger); }
auto as_tuple(MaybeConst<AbilityEffect::Etheration> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::Possession> auto&) { return {}; }
auto as_tuple(MaybeConst<AbilityEffect::PossessedBy> auto& p) { return std::tie(p.id); }
auto as_tuple(MaybeConst<AbilityEffect::AlliesSeeThrough> auto& p) { return std::tie(p.duration); }
auto as_tuple(MaybeConst<AbilityEffect::ControlTarget> auto& p) { return std::tie(p.duration); }
std::tuple<> as_tuple(MaybeConst<AbilityEffect::MoveNextToAlly> auto&) { return {}; }

// CharacterChange
auto as_tuple(MaybeConst<CharacterChange::Thrown> auto& p) { return std::tie(p.id, p.position); }
auto as_tuple(MaybeConst<CharacterChange::Lifted> auto& p) { return std::tie(p.id, p.position); }
// Lifted pairs the id with a position, but Unlifted, like Lift and Unlift, lists the id alone. The
// id is element 0 in every character change.
auto as_tuple(MaybeConst<CharacterChange::Unlifted> auto& p) { return std::tie(p.id); }
auto as_tuple(MaybeConst<CharacterChange::Lift> auto& p) { return std::tie(p.id); }
auto as_tuple(MaybeConst<CharacterChange::Unlift> auto& p) { return std::tie(p.id); }
auto as_tuple(MaybeConst<CharacterChange::Position> auto& p) { return std::tie(p.id, p.position); }
auto as_tuple(MaybeConst<CharacterChange::NewAbilityEffectReceived> auto& p) { return std::tie(p.id, p.effect); }
auto as_tuple(MaybeConst<CharacterChange::RemoveAbilityEffectReceived> auto& p) { return std::tie(p.id, p.effect); }
auto as_tuple(MaybeConst<CharacterChange::Death> auto& p) { return std::tie(p.id); }

// CellState
auto as_tuple(MaybeConst<CellState::Empty> auto& p) { return std::tie(p.effects); }
// Forbidden has nothing to list, but Empty does: it ties its effects, so an Empty cell yields a
// tuple of one element and not an empty tuple.
std::tuple<> as_tuple(MaybeConst<CellState::Forbidden> auto&) { return {}; }

// CellChange
auto as_tuple(MaybeConst<CellChange::Modify> auto& p) { return std::tie(p.position, p.state); }
// Keyed by position, where the CharacterChange alternative of the same name is keyed by id.
auto as_tuple(MaybeConst<CellChange::NewAbilityEffectReceived> auto& p) { return std::tie(p.position, p.effect); }

// NetworkClientRequest
std::tuple<> as_tuple(MaybeConst<NetworkClientRequest::NewBoard> auto&) { return {}; }
auto as_tuple(MaybeConst<NetworkClientRequest::SpawnCharacter> auto& p) { return std::tie(p.hero_index, p.position); }
auto as_tuple(MaybeConst<NetworkClientRequest::MoveCharacter> auto& p) { return std::tie(p.id, p.position); }
// The first three elements of NetworkServerResponse::Ability are these same three in this order;
// the response then adds the character changes and the cell changes.
auto as_tuple(MaybeConst<NetworkClientRequest::Ability> auto& p) { return std::tie(p.caster_id, p.ability, p.target); }
std::tuple<> as_tuple(MaybeConst<NetworkClientRequest::EndTurn> auto&) { return {}; }
auto as_tuple(MaybeConst<NetworkClientRequest::FindOpponent> auto& p) { return std::tie(p.player_id, p.player_name, p.heroes); }
auto as_tuple(MaybeConst<NetworkClientRequest::StartTutorial> auto& p) { return std::tie(p.player_id); }
std::tuple<> as_tuple(MaybeConst<NetworkClientRequest::CancelFindOpponent> auto&) { return {}; }
std::tuple<> as_tuple(MaybeConst<NetworkClientRequest::Surrender> auto&) { return {}; }

// NetworkServerResponse
auto as_tuple(MaybeConst<NetworkServerResponse::Board> auto& p) { return std::tie(p.rows); }
// hero_index stands fifth, after gold, while the SpawnCharacter request has it first. The two
// payloads share only a name, so elements cannot be copied across by position.
auto as_tuple(MaybeConst<NetworkServerResponse::SpawnCharacter> auto& p) { return std::tie(p.hero, p.id, p.position, p.gold, p.hero_index, p.changes); }
auto as_tuple(MaybeConst<NetworkServerResponse::MoveCharacter> auto& p) { return std::tie(p.id, p.path, p.movement, p.changes, p.skip_record); }
auto as_tuple(MaybeConst<NetworkServerResponse::Ability> auto& p) { return std::tie(p.caster_id, p.ability, p.target, p.character_changes, p.cell_changes); }
auto as_tuple(MaybeConst<NetworkServerResponse::SpawnInvocation> auto& p) { return std::tie(p.hero, p.id, p.position, p.effects); }
auto as_tuple(MaybeConst<NetworkServerResponse::EndTurn> auto& p) { return std::tie(p.player_id, p.gold, p.changes); }
auto as_tuple(MaybeConst<NetworkServerResponse::ClosingBorder> auto& p) { return std::tie(p.ring, p.cell_changes); }
auto as_tuple(MaybeConst<NetworkServerResponse::HeroCooldownCancelled> auto& p) { return std::tie(p.player_id, p.hero_index); }
auto as_tuple(MaybeConst<NetworkServerResponse::PlayerGold> auto& p) { return std::tie(p.player_id, p.gold); }
auto as_tuple(MaybeConst<NetworkServerResponse::FindOpponent> auto& p) { return std::tie(p.players); }
auto as_tuple(MaybeConst<NetworkServerResponse::EndGame> auto& p) { return std::tie(p.winner_id); }
// The winner comes first, as in EndGame, and the character second. If both ids have the same type,
// the compiler would not notice an exchange.
auto as_tuple(MaybeConst<NetworkServerResponse::EndGameWithDeath> auto& p) { return std::tie(p.winner_id, p.character_id); }

}  // namespace model::detail
