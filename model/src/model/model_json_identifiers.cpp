// JSON forms of identifiers and characteristics: plain enumerations and {"PA": 3}.
#include "model/model_json_forms.hpp"

namespace model {

// The overloads differ in the name table they pass on. The encoders further down use the same
// tables, so a renamed entry changes what is read and what is written together.
bool decode(const json::Value& v, HeroClass& out, json::Error& e) {
    return json_forms::decode_unit(v, out, hero_class_names, e);
}
bool decode(const json::Value& v, AbilityId& out, json::Error& e) {
    return json_forms::decode_unit(v, out, ability_id_names, e);
}
bool decode(const json::Value& v, EquipmentId& out, json::Error& e) {
    return json_forms::decode_unit(v, out, equipment_id_names, e);
}
bool decode(const json::Value& v, InvocationKind& out, json::Error& e) {
    return json_forms::decode_unit(v, out, invocation_kind_names, e);
}
bool decode(const json::Value& v, SpecialState& out, json::Error& e) {
    return json_forms::decode_unit(v, out, special_state_names, e);
}
// Names and enumerator values run in step: `"Occulting"` reads as 0, `"NonOcculting"` as 1 and
// `"Forbidden"` as 2.
bool decode(const json::Value& v, CellKind& out, json::Error& e) {
    return json_forms::decode_unit(v, out, cell_kind_names, e);
}

void encode(json::Writer& w, const HeroClass& v) { json_forms::encode_unit(w, v, hero_class_names); }
void encode(json::Writer& w, const AbilityId& v) { json_forms::encode_unit(w, v, ability_id_names); }
void encode(json::Writer& w, const EquipmentId& v) { json_forms::encode_unit(w, v, equipment_id_names); }
void encode(json::Writer& w, const InvocationKind& v) { json_forms::encode_unit(w, v, invocation_kind_names); }
void encode(json::Writer& w, const SpecialState& v) { json_forms::encode_unit(w, v, special_state_names); }
void encode(json::Writer& w, const CellKind& v) { json_forms::encode_unit(w, v, cell_kind_names); }

// {"PA": 3}: the kind is the key, the amount its value; the bare kind is refused.
bool decode(const json::Value& v, Characteristic& out, json::Error& error) {
    // One payload element for each kind. `ones{}` alone would hold zeros, hence the fill inside a
    // lambda that runs at compile time.
    static constexpr auto shape = [] {
        std::array<std::uint8_t, characteristic_kind_count> ones{};
        ones.fill(1);
        return ones;
    }();
    json::Tag tag;
    if (!json::decode_tag(v, "Characteristic", characteristic_kind_names, shape, tag, error)) return false;
    std::int32_t amount = 0;
    // `tag.element` is dereferenced only after `decode_tag` has succeeded. The amount is a signed
    // 32-bit number, so `{"PA": -2}` passes and `{"PA": 2147483648}` is refused.
    if (!decode(*tag.element, amount, error)) return false;
    // The cast relies on `characteristic_kind_names` following the enumerator values. Assigning
    // last keeps `out` unchanged on either refusal.
    out = Characteristic{static_cast<CharacteristicKind>(tag.index), amount};
    return true;
}

void encode(json::Writer& w, const Characteristic& v) { json::encode_variant(w, name(v.kind), v.amount); }

}  // namespace model
