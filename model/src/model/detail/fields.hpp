#pragma once

// Payload elements of every tagged-enumeration variant, in declaration order,
// as tuples of references: one place that the JSON and text forms share.
// Keep in step with the payload structs; the JSON code checks that no field is left out.

#include <tuple>

#include "model/changes.hpp"
#include "model/effect_parameters.hpp"
#include "model/ability_effect.hpp"
#include "model/request.hpp"
#include "model/response.hpp"

namespace model::detail {

// EffectDuration
inline std::tuple<> as_tuple(const EffectDuration::Forever&) { return {}; }
inline std::tuple<> as_tuple(EffectDuration::Forever&) { return {}; }
inline auto as_tuple(const EffectDuration::ForTurnTimes& p) { return std::tie(p.turns); }
inline auto as_tuple(EffectDuration::ForTurnTimes& p) { return std::tie(p.turns); }

// AreaShape
inline auto as_tuple(const AreaShape::Basic& p) { return std::tie(p.size); }
inline auto as_tuple(AreaShape::Basic& p) { return std::tie(p.size); }
inline auto as_tuple(const AreaShape::Front& p) { return std::tie(p.size); }
inline auto as_tuple(AreaShape::Front& p) { return std::tie(p.size); }
inline auto as_tuple(const AreaShape::FrontLine& p) { return std::tie(p.size); }
inline auto as_tuple(AreaShape::FrontLine& p) { return std::tie(p.size); }
inline auto as_tuple(const AreaShape::BasicWithoutCenter& p) { return std::tie(p.size); }
inline auto as_tuple(AreaShape::BasicWithoutCenter& p) { return std::tie(p.size); }
inline std::tuple<> as_tuple(const AreaShape::OnTheWay&) { return {}; }
inline std::tuple<> as_tuple(AreaShape::OnTheWay&) { return {}; }

// DisplacementKind
inline auto as_tuple(const DisplacementKind::Push& p) { return std::tie(p.cells); }
inline auto as_tuple(DisplacementKind::Push& p) { return std::tie(p.cells); }
inline auto as_tuple(const DisplacementKind::Pull& p) { return std::tie(p.cells); }
inline auto as_tuple(DisplacementKind::Pull& p) { return std::tie(p.cells); }
inline auto as_tuple(const DisplacementKind::Scatter& p) { return std::tie(p.cells); }
inline auto as_tuple(DisplacementKind::Scatter& p) { return std::tie(p.cells); }

// GlyphEffect
inline auto as_tuple(const GlyphEffect::Damage& p) { return std::tie(p.amount); }
inline auto as_tuple(GlyphEffect::Damage& p) { return std::tie(p.amount); }
inline auto as_tuple(const GlyphEffect::Reach& p) { return std::tie(p.amount); }
inline auto as_tuple(GlyphEffect::Reach& p) { return std::tie(p.amount); }
inline auto as_tuple(const GlyphEffect::PA& p) { return std::tie(p.amount); }
inline auto as_tuple(GlyphEffect::PA& p) { return std::tie(p.amount); }
inline auto as_tuple(const GlyphEffect::PM& p) { return std::tie(p.amount); }
inline auto as_tuple(GlyphEffect::PM& p) { return std::tie(p.amount); }
inline auto as_tuple(const GlyphEffect::Health& p) { return std::tie(p.amount); }
inline auto as_tuple(GlyphEffect::Health& p) { return std::tie(p.amount); }

// SpecialDamageKind
inline auto as_tuple(const SpecialDamageKind::ToSelf& p) { return std::tie(p.amount); }
inline auto as_tuple(SpecialDamageKind::ToSelf& p) { return std::tie(p.amount); }
inline auto as_tuple(const SpecialDamageKind::ToSelfPercentTargetCurrentHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(SpecialDamageKind::ToSelfPercentTargetCurrentHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(const SpecialDamageKind::PercentCurrentHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(SpecialDamageKind::PercentCurrentHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(const SpecialDamageKind::PercentMaxHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(SpecialDamageKind::PercentMaxHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(const SpecialDamageKind::PercentMissingHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(SpecialDamageKind::PercentMissingHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(const SpecialDamageKind::PercentByDamageReceivedOnTurn& p) { return std::tie(p.percent); }
inline auto as_tuple(SpecialDamageKind::PercentByDamageReceivedOnTurn& p) { return std::tie(p.percent); }

// AbilityEffectSpecialHeal
inline auto as_tuple(const AbilityEffectSpecialHeal::Regenerate& p) { return std::tie(p.amount, p.duration); }
inline auto as_tuple(AbilityEffectSpecialHeal::Regenerate& p) { return std::tie(p.amount, p.duration); }
inline auto as_tuple(const AbilityEffectSpecialHeal::HealByDamage& p) { return std::tie(p.amount); }
inline auto as_tuple(AbilityEffectSpecialHeal::HealByDamage& p) { return std::tie(p.amount); }
inline auto as_tuple(const AbilityEffectSpecialHeal::PercentMissingHealth& p) { return std::tie(p.percent); }
inline auto as_tuple(AbilityEffectSpecialHeal::PercentMissingHealth& p) { return std::tie(p.percent); }

// AbilityEffectTrap
inline auto as_tuple(const AbilityEffectTrap::Damage& p) { return std::tie(p.damage); }
inline auto as_tuple(AbilityEffectTrap::Damage& p) { return std::tie(p.damage); }
inline std::tuple<> as_tuple(const AbilityEffectTrap::Death&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffectTrap::Death&) { return {}; }
inline auto as_tuple(const AbilityEffectTrap::AoeDamage& p) { return std::tie(p.damage, p.size); }
inline auto as_tuple(AbilityEffectTrap::AoeDamage& p) { return std::tie(p.damage, p.size); }

// EffectTargetFilter
inline std::tuple<> as_tuple(const EffectTargetFilter::All&) { return {}; }
inline std::tuple<> as_tuple(EffectTargetFilter::All&) { return {}; }
inline std::tuple<> as_tuple(const EffectTargetFilter::Injured&) { return {}; }
inline std::tuple<> as_tuple(EffectTargetFilter::Injured&) { return {}; }
inline std::tuple<> as_tuple(const EffectTargetFilter::Allies&) { return {}; }
inline std::tuple<> as_tuple(EffectTargetFilter::Allies&) { return {}; }
inline auto as_tuple(const EffectTargetFilter::NewHero& p) { return std::tie(p.duration); }
inline auto as_tuple(EffectTargetFilter::NewHero& p) { return std::tie(p.duration); }

// EffectTrigger
inline auto as_tuple(const EffectTrigger::OnDamageReceived& p) { return std::tie(p.duration); }
inline auto as_tuple(EffectTrigger::OnDamageReceived& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const EffectTrigger::IfMaxHealth&) { return {}; }
inline std::tuple<> as_tuple(EffectTrigger::IfMaxHealth&) { return {}; }
inline std::tuple<> as_tuple(const EffectTrigger::IfHaveDot&) { return {}; }
inline std::tuple<> as_tuple(EffectTrigger::IfHaveDot&) { return {}; }
inline auto as_tuple(const EffectTrigger::TargetHasMoreHealthThan& p) { return std::tie(p.health); }
inline auto as_tuple(EffectTrigger::TargetHasMoreHealthThan& p) { return std::tie(p.health); }
inline auto as_tuple(const EffectTrigger::SelfHasLessHealthThan& p) { return std::tie(p.health); }
inline auto as_tuple(EffectTrigger::SelfHasLessHealthThan& p) { return std::tie(p.health); }
inline std::tuple<> as_tuple(const EffectTrigger::NoHeroAdjacent&) { return {}; }
inline std::tuple<> as_tuple(EffectTrigger::NoHeroAdjacent&) { return {}; }
inline auto as_tuple(const EffectTrigger::OnHeroSpawn& p) { return std::tie(p.duration); }
inline auto as_tuple(EffectTrigger::OnHeroSpawn& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const EffectTrigger::OnEnnemyHitted&) { return {}; }
inline std::tuple<> as_tuple(EffectTrigger::OnEnnemyHitted&) { return {}; }
inline std::tuple<> as_tuple(const EffectTrigger::Always&) { return {}; }
inline std::tuple<> as_tuple(EffectTrigger::Always&) { return {}; }

// AbilityEffect
inline auto as_tuple(const AbilityEffect::Damage& p) { return std::tie(p.amount); }
inline auto as_tuple(AbilityEffect::Damage& p) { return std::tie(p.amount); }
inline auto as_tuple(const AbilityEffect::SpecialDamage& p) { return std::tie(p.kind); }
inline auto as_tuple(AbilityEffect::SpecialDamage& p) { return std::tie(p.kind); }
inline auto as_tuple(const AbilityEffect::ChangeCharacteristic& p) { return std::tie(p.characteristic, p.duration); }
inline auto as_tuple(AbilityEffect::ChangeCharacteristic& p) { return std::tie(p.characteristic, p.duration); }
inline auto as_tuple(const AbilityEffect::ChangeCharacteristicSelf& p) { return std::tie(p.characteristic, p.duration); }
inline auto as_tuple(AbilityEffect::ChangeCharacteristicSelf& p) { return std::tie(p.characteristic, p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::MoveToPosition&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::MoveToPosition&) { return {}; }
inline std::tuple<> as_tuple(const AbilityEffect::SwapPosition&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::SwapPosition&) { return {}; }
inline auto as_tuple(const AbilityEffect::SwapPositionWhenDamaged& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::SwapPositionWhenDamaged& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::Lift&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::Lift&) { return {}; }
inline std::tuple<> as_tuple(const AbilityEffect::Throw&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::Throw&) { return {}; }
inline auto as_tuple(const AbilityEffect::ApplyMany& p) { return std::tie(p.filter); }
inline auto as_tuple(AbilityEffect::ApplyMany& p) { return std::tie(p.filter); }
inline auto as_tuple(const AbilityEffect::Invisibility& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::Invisibility& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::RevealInvisibility&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::RevealInvisibility&) { return {}; }
inline auto as_tuple(const AbilityEffect::Silence& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::Silence& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::Immobilization& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::Immobilization& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::Aoe& p) { return std::tie(p.shape); }
inline auto as_tuple(AbilityEffect::Aoe& p) { return std::tie(p.shape); }
inline auto as_tuple(const AbilityEffect::Move& p) { return std::tie(p.displacement); }
inline auto as_tuple(AbilityEffect::Move& p) { return std::tie(p.displacement); }
inline std::tuple<> as_tuple(const AbilityEffect::MoveBySymmetry&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::MoveBySymmetry&) { return {}; }
inline auto as_tuple(const AbilityEffect::Glyph& p) { return std::tie(p.glyph, p.duration); }
inline auto as_tuple(AbilityEffect::Glyph& p) { return std::tie(p.glyph, p.duration); }
inline auto as_tuple(const AbilityEffect::Dot& p) { return std::tie(p.amount, p.duration); }
inline auto as_tuple(AbilityEffect::Dot& p) { return std::tie(p.amount, p.duration); }
inline auto as_tuple(const AbilityEffect::Heal& p) { return std::tie(p.amount); }
inline auto as_tuple(AbilityEffect::Heal& p) { return std::tie(p.amount); }
inline auto as_tuple(const AbilityEffect::SpecialHeal& p) { return std::tie(p.heal); }
inline auto as_tuple(AbilityEffect::SpecialHeal& p) { return std::tie(p.heal); }
inline auto as_tuple(const AbilityEffect::DisableRange& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::DisableRange& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::Invocation& p) { return std::tie(p.kind); }
inline auto as_tuple(AbilityEffect::Invocation& p) { return std::tie(p.kind); }
inline auto as_tuple(const AbilityEffect::Trap& p) { return std::tie(p.trap); }
inline auto as_tuple(AbilityEffect::Trap& p) { return std::tie(p.trap); }
inline std::tuple<> as_tuple(const AbilityEffect::Death&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::Death&) { return {}; }
inline auto as_tuple(const AbilityEffect::Fog& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::Fog& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::Stabilization& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::Stabilization& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::PoisonAction& p) { return std::tie(p.amount, p.duration); }
inline auto as_tuple(AbilityEffect::PoisonAction& p) { return std::tie(p.amount, p.duration); }
inline auto as_tuple(const AbilityEffect::AdditionnalDamage& p) { return std::tie(p.amount, p.trigger); }
inline auto as_tuple(AbilityEffect::AdditionnalDamage& p) { return std::tie(p.amount, p.trigger); }
inline auto as_tuple(const AbilityEffect::SwapDamageAndHeal& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::SwapDamageAndHeal& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::Resurrection&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::Resurrection&) { return {}; }
inline auto as_tuple(const AbilityEffect::Shield& p) { return std::tie(p.state, p.duration); }
inline auto as_tuple(AbilityEffect::Shield& p) { return std::tie(p.state, p.duration); }
inline auto as_tuple(const AbilityEffect::CannotTargetCaster& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::CannotTargetCaster& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::LoseBonus& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::LoseBonus& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::OnlyAttackCaster& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::OnlyAttackCaster& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::Disenchant&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::Disenchant&) { return {}; }
inline std::tuple<> as_tuple(const AbilityEffect::DisenchantEnemyEffects&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::DisenchantEnemyEffects&) { return {}; }
inline auto as_tuple(const AbilityEffect::DisableSummonHero& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::DisableSummonHero& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::Unsummon& p) { return std::tie(p.amount); }
inline auto as_tuple(AbilityEffect::Unsummon& p) { return std::tie(p.amount); }
inline auto as_tuple(const AbilityEffect::MutateDecor& p) { return std::tie(p.kind); }
inline auto as_tuple(AbilityEffect::MutateDecor& p) { return std::tie(p.kind); }
inline std::tuple<> as_tuple(const AbilityEffect::ChainAbility&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::ChainAbility&) { return {}; }
inline auto as_tuple(const AbilityEffect::DecreaseCooldown& p) { return std::tie(p.amount); }
inline auto as_tuple(AbilityEffect::DecreaseCooldown& p) { return std::tie(p.amount); }
inline std::tuple<> as_tuple(const AbilityEffect::CancelHeroCallCooldown&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::CancelHeroCallCooldown&) { return {}; }
inline auto as_tuple(const AbilityEffect::SavePosition& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::SavePosition& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::RecordedPosition& p) { return std::tie(p.position, p.duration); }
inline auto as_tuple(AbilityEffect::RecordedPosition& p) { return std::tie(p.position, p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::MoveToRecordPosition&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::MoveToRecordPosition&) { return {}; }
inline auto as_tuple(const AbilityEffect::AddGold& p) { return std::tie(p.gold, p.trigger); }
inline auto as_tuple(AbilityEffect::AddGold& p) { return std::tie(p.gold, p.trigger); }
inline auto as_tuple(const AbilityEffect::Etheration& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::Etheration& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::Possession&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::Possession&) { return {}; }
inline auto as_tuple(const AbilityEffect::PossessedBy& p) { return std::tie(p.id); }
inline auto as_tuple(AbilityEffect::PossessedBy& p) { return std::tie(p.id); }
inline auto as_tuple(const AbilityEffect::AlliesSeeThrough& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::AlliesSeeThrough& p) { return std::tie(p.duration); }
inline auto as_tuple(const AbilityEffect::ControlTarget& p) { return std::tie(p.duration); }
inline auto as_tuple(AbilityEffect::ControlTarget& p) { return std::tie(p.duration); }
inline std::tuple<> as_tuple(const AbilityEffect::MoveNextToAlly&) { return {}; }
inline std::tuple<> as_tuple(AbilityEffect::MoveNextToAlly&) { return {}; }

// CharacterChange
inline auto as_tuple(const CharacterChange::Thrown& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(CharacterChange::Thrown& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(const CharacterChange::Lifted& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(CharacterChange::Lifted& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(const CharacterChange::Unlifted& p) { return std::tie(p.id); }
inline auto as_tuple(CharacterChange::Unlifted& p) { return std::tie(p.id); }
inline auto as_tuple(const CharacterChange::Lift& p) { return std::tie(p.id); }
inline auto as_tuple(CharacterChange::Lift& p) { return std::tie(p.id); }
inline auto as_tuple(const CharacterChange::Unlift& p) { return std::tie(p.id); }
inline auto as_tuple(CharacterChange::Unlift& p) { return std::tie(p.id); }
inline auto as_tuple(const CharacterChange::Position& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(CharacterChange::Position& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(const CharacterChange::NewAbilityEffectReceived& p) { return std::tie(p.id, p.effect); }
inline auto as_tuple(CharacterChange::NewAbilityEffectReceived& p) { return std::tie(p.id, p.effect); }
inline auto as_tuple(const CharacterChange::RemoveAbilityEffectReceived& p) { return std::tie(p.id, p.effect); }
inline auto as_tuple(CharacterChange::RemoveAbilityEffectReceived& p) { return std::tie(p.id, p.effect); }
inline auto as_tuple(const CharacterChange::Death& p) { return std::tie(p.id); }
inline auto as_tuple(CharacterChange::Death& p) { return std::tie(p.id); }

// CellState
inline auto as_tuple(const CellState::Empty& p) { return std::tie(p.effects); }
inline auto as_tuple(CellState::Empty& p) { return std::tie(p.effects); }
inline std::tuple<> as_tuple(const CellState::Forbidden&) { return {}; }
inline std::tuple<> as_tuple(CellState::Forbidden&) { return {}; }

// CellChange
inline auto as_tuple(const CellChange::Modify& p) { return std::tie(p.position, p.state); }
inline auto as_tuple(CellChange::Modify& p) { return std::tie(p.position, p.state); }
inline auto as_tuple(const CellChange::NewAbilityEffectReceived& p) { return std::tie(p.position, p.effect); }
inline auto as_tuple(CellChange::NewAbilityEffectReceived& p) { return std::tie(p.position, p.effect); }

// NetworkClientRequest
inline std::tuple<> as_tuple(const NetworkClientRequest::NewBoard&) { return {}; }
inline std::tuple<> as_tuple(NetworkClientRequest::NewBoard&) { return {}; }
inline auto as_tuple(const NetworkClientRequest::SpawnCharacter& p) { return std::tie(p.hero_index, p.position); }
inline auto as_tuple(NetworkClientRequest::SpawnCharacter& p) { return std::tie(p.hero_index, p.position); }
inline auto as_tuple(const NetworkClientRequest::MoveCharacter& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(NetworkClientRequest::MoveCharacter& p) { return std::tie(p.id, p.position); }
inline auto as_tuple(const NetworkClientRequest::Ability& p) { return std::tie(p.caster_id, p.ability, p.target); }
inline auto as_tuple(NetworkClientRequest::Ability& p) { return std::tie(p.caster_id, p.ability, p.target); }
inline std::tuple<> as_tuple(const NetworkClientRequest::EndTurn&) { return {}; }
inline std::tuple<> as_tuple(NetworkClientRequest::EndTurn&) { return {}; }
inline auto as_tuple(const NetworkClientRequest::FindOpponent& p) { return std::tie(p.player_id, p.player_name, p.heroes); }
inline auto as_tuple(NetworkClientRequest::FindOpponent& p) { return std::tie(p.player_id, p.player_name, p.heroes); }
inline auto as_tuple(const NetworkClientRequest::StartTutorial& p) { return std::tie(p.player_id); }
inline auto as_tuple(NetworkClientRequest::StartTutorial& p) { return std::tie(p.player_id); }
inline std::tuple<> as_tuple(const NetworkClientRequest::CancelFindOpponent&) { return {}; }
inline std::tuple<> as_tuple(NetworkClientRequest::CancelFindOpponent&) { return {}; }
inline std::tuple<> as_tuple(const NetworkClientRequest::Surrender&) { return {}; }
inline std::tuple<> as_tuple(NetworkClientRequest::Surrender&) { return {}; }

// NetworkServerResponse
inline auto as_tuple(const NetworkServerResponse::Board& p) { return std::tie(p.rows); }
inline auto as_tuple(NetworkServerResponse::Board& p) { return std::tie(p.rows); }
inline auto as_tuple(const NetworkServerResponse::SpawnCharacter& p) { return std::tie(p.hero, p.id, p.position, p.gold, p.hero_index, p.changes); }
inline auto as_tuple(NetworkServerResponse::SpawnCharacter& p) { return std::tie(p.hero, p.id, p.position, p.gold, p.hero_index, p.changes); }
inline auto as_tuple(const NetworkServerResponse::MoveCharacter& p) { return std::tie(p.id, p.path, p.movement, p.changes, p.skip_record); }
inline auto as_tuple(NetworkServerResponse::MoveCharacter& p) { return std::tie(p.id, p.path, p.movement, p.changes, p.skip_record); }
inline auto as_tuple(const NetworkServerResponse::Ability& p) { return std::tie(p.caster_id, p.ability, p.target, p.character_changes, p.cell_changes); }
inline auto as_tuple(NetworkServerResponse::Ability& p) { return std::tie(p.caster_id, p.ability, p.target, p.character_changes, p.cell_changes); }
inline auto as_tuple(const NetworkServerResponse::SpawnInvocation& p) { return std::tie(p.hero, p.id, p.position, p.effects); }
inline auto as_tuple(NetworkServerResponse::SpawnInvocation& p) { return std::tie(p.hero, p.id, p.position, p.effects); }
inline auto as_tuple(const NetworkServerResponse::EndTurn& p) { return std::tie(p.player_id, p.gold, p.changes); }
inline auto as_tuple(NetworkServerResponse::EndTurn& p) { return std::tie(p.player_id, p.gold, p.changes); }
inline auto as_tuple(const NetworkServerResponse::ClosingBorder& p) { return std::tie(p.ring, p.cell_changes); }
inline auto as_tuple(NetworkServerResponse::ClosingBorder& p) { return std::tie(p.ring, p.cell_changes); }
inline auto as_tuple(const NetworkServerResponse::HeroCooldownCancelled& p) { return std::tie(p.player_id, p.hero_index); }
inline auto as_tuple(NetworkServerResponse::HeroCooldownCancelled& p) { return std::tie(p.player_id, p.hero_index); }
inline auto as_tuple(const NetworkServerResponse::PlayerGold& p) { return std::tie(p.player_id, p.gold); }
inline auto as_tuple(NetworkServerResponse::PlayerGold& p) { return std::tie(p.player_id, p.gold); }
inline auto as_tuple(const NetworkServerResponse::FindOpponent& p) { return std::tie(p.players); }
inline auto as_tuple(NetworkServerResponse::FindOpponent& p) { return std::tie(p.players); }
inline auto as_tuple(const NetworkServerResponse::EndGame& p) { return std::tie(p.winner_id); }
inline auto as_tuple(NetworkServerResponse::EndGame& p) { return std::tie(p.winner_id); }
inline auto as_tuple(const NetworkServerResponse::EndGameWithDeath& p) { return std::tie(p.winner_id, p.character_id); }
inline auto as_tuple(NetworkServerResponse::EndGameWithDeath& p) { return std::tie(p.winner_id, p.character_id); }

}  // namespace model::detail
