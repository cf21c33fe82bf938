/*
 * Declares a decode and encode overload for each model type in one list, so that the JSON
 * interface can be extended in a single place. A decoder takes a parsed json::Value, fills its
 * output and returns whether it succeeded, describing a failure through the error argument; an
 * encoder appends to a json::Writer. The functions sit in namespace model, beside the types, so
 * argument-dependent lookup can find them from generic code elsewhere.
 */
#pragma once

// JSON forms of the data model: what the server sends, what the client sends,
// and what the user data files keep. Written compact, keys in declaration order.
//
//   std::string text = json::encode_text(request);
//   auto next = json::decode_prefix<NetworkServerResponse>(bytes);

#include "model/ability_effect.hpp"
#include "model/board_position.hpp"
#include "model/changes.hpp"
#include "model/effect_parameters.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"
#include "model/json.hpp"
#include "model/request.hpp"
#include "model/response.hpp"

// Applies the macro passed as X to each type in turn. A type added here also needs its two
// definitions in a source file; without them the code still compiles, and the linker complains
// once an overload is used. The backslash must be the last character on every line but the final
// one, or the list ends early.
#define MODEL_JSON_TYPES(X)                                                                                  \
    X(HeroClass)                                                                                             \
    X(AbilityId)                                                                                             \
    X(EquipmentId)                                                                                           \
    X(InvocationKind)                                                                                        \
    X(Characteristic)                                                                                        \
    X(SpecialState)                                                                                          \
    X(CellKind)                                                                                              \
    X(EffectDuration)                                                                                        \
    X(AreaShape)                                                                                             \
    X(DisplacementKind)                                                                                      \
    X(GlyphEffect)                                                                                           \
    X(SpecialDamageKind)                                                                                     \
    X(AbilityEffectSpecialHeal)                                                                              \
    X(AbilityEffectTrap)                                                                                     \
    X(EffectTargetFilter)                                                                                    \
    X(EffectTrigger)                                                                                         \
    X(AbilityEffect)                                                                                         \
    X(BoardPosition)                                                                                         \
    X(Hero)                                                                                                  \
    X(Squad)                                                                                                 \
    X(Player)                                                                                                \
    X(CharacterChange)                                                                                       \
    X(CellState)                                                                                             \
    X(CellChange)                                                                                            \
    X(NetworkClientRequest)                                                                                  \
    X(NetworkServerResponse)

namespace model {

// For BoardPosition this gives decode(const json::Value&, BoardPosition&, json::Error&) and the
// matching encode. Definitions have to repeat these parameter types exactly, since a different
// signature would be a separate overload and leave the declared one undefined.
#define MODEL_JSON_DECLARE(Type)                                         \
    bool decode(const json::Value& v, Type& out, json::Error& error);    \
    void encode(json::Writer& w, const Type& value);
// Must come after the includes, because each name in the list has to be a declared type by the
// time it expands.
MODEL_JSON_TYPES(MODEL_JSON_DECLARE)
#undef MODEL_JSON_DECLARE

}  // namespace model
