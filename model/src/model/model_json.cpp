/*
 * Converts the model's types to JSON and back through overloaded encode and decode functions.
 * Plain enumerations go through name tables indexed by enumerator value, tagged enumerations
 * through the active alternative of a variant and the tuple view of its fields, and records
 * through lists of named fields. A decoder fills a local value first and assigns the output only
 * on success, so a refused input leaves the caller's object unchanged. Failure is reported by
 * returning false, with the error object passed down to the json helpers. The name tables must
 * keep the order of the enumerators or alternatives they describe.
 */
#include "model/model_json.hpp"

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>
#include <variant>

#include "model/detail/fields.hpp"

namespace model {

using json::decode;
using json::encode;

namespace {

// ---- plain enumerations ------------------------------------------------------

template <class E, std::size_t N>
bool decode_unit(const json::Value& v, E& out, const std::array<std::string_view, N>& names, json::Error& error) {
    // The position of the matching name becomes the enumerator's value, so reordering a table
    // without its enumeration would decode names to the wrong enumerators.
    std::size_t index = 0;
    if (!json::decode_unit_enum(v, names, index, error)) return false;
    out = static_cast<E>(index);
    return true;
}

template <class E, std::size_t N>
void encode_unit(json::Writer& w, E value, const std::array<std::string_view, N>& names) {
    // A value outside the table, including a negative one, which wraps to a huge index, is written
    // as "?" instead of reading past the array.
    const auto index = static_cast<std::size_t>(value);
    w.string(index < N ? names[index] : std::string_view{"?"});
}

// ---- tagged enumerations -----------------------------------------------------

template <class T, std::size_t I> using Alternative = std::variant_alternative_t<I, typename T::Variant>;

// The number of payload fields, taken from the tuple type alone; as_tuple is never called here. It
// settles the JSON shape, so going from one field to two turns a bare element into an array.
template <class T, std::size_t I>
inline constexpr std::size_t arity_of = std::tuple_size_v<decltype(detail::as_tuple(std::declval<Alternative<T, I>&>()))>;

// Stands for any element in an unevaluated brace initialisation.
struct AnyElement {
    // Declared without a body on purpose: it converts to whatever type a field asks for, but only
    // inside a requires expression, where nothing runs.
    template <class U> operator U() const;
};

// Tells whether P accepts as many brace initialisers as there are indices. An aggregate with two
// fields accepts two and refuses three, which is how fields_complete notices a field that as_tuple
// leaves out.
template <class P, std::size_t... I> constexpr bool takes_elements(std::index_sequence<I...>) {
    return requires { P{(void(I), AnyElement{})...}; };
}

// A payload field left out of its as_tuple would silently vanish from the JSON and text forms.
template <class T, std::size_t I>
inline constexpr bool fields_complete =
    !takes_elements<Alternative<T, I>>(std::make_index_sequence<arity_of<T, I> + 1>{}) &&
    std::tuple_size_v<decltype(detail::as_tuple(std::declval<const Alternative<T, I>&>()))> == arity_of<T, I>;

// Lists the field counts in variant order: alternatives with zero, one and three fields give {0,
// 1, 3}. decode_tagged hands this table to decode_tag together with the names, so both must follow
// the same order.
template <class T> constexpr auto arities() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<std::uint8_t, sizeof...(I)>{static_cast<std::uint8_t>(arity_of<T, I>)...};
    }(std::make_index_sequence<std::variant_size_v<typename T::Variant>>{});
}

// Reads a payload by its field count, chosen at compile time. No fields means nothing is read, one
// field is the tag's element itself, and two or more are the items of an array.
template <class Tuple, std::size_t... K>
bool decode_elements(const json::Tag& tag, Tuple& elements, std::string_view type_name, std::string_view variant,
                     json::Error& error, std::index_sequence<K...>) {
    constexpr std::size_t n = sizeof...(K);
    if constexpr (n == 0) {
        // Returns before tag.element is touched, so an alternative without fields does not depend
        // on it.
        return true;
    } else if constexpr (n == 1) {
        return decode(*tag.element, std::get<0>(elements), error);
    } else {
        const json::Value& array = *tag.element;
        // elements are read in order: the first refusal wins, a short array is found when reached
        const bool ok = ([&] {
            // Runs once for each K, and the && fold stops at the first false, so error keeps what
            // the first failing element reported.
            const json::Value* element = json::tuple_element(array, K, type_name, variant, n, error);
            return element != nullptr && decode(*element, std::get<K>(elements), error);
        }() && ...);
        // Checked only after every expected element has decoded, so a bad element is reported
        // ahead of surplus ones.
        return ok && json::check_trailing(array, n, error);
    }
}

// Handles one alternative known at compile time. The fields are written through elements into
// payload, so as_tuple has to yield references; copies would leave the payload at its defaults.
template <class T, std::size_t I>
bool decode_alternative(const json::Tag& tag, std::string_view type_name, T& out, json::Error& error) {
    static_assert(fields_complete<T, I>, "a payload field is missing from its as_tuple");
    Alternative<T, I> payload{};
    auto elements = detail::as_tuple(payload);
    if (!decode_elements(tag, elements, type_name, T::names[I], error,
                         std::make_index_sequence<std::tuple_size_v<decltype(elements)>>{})) {
        return false;
    }
    // Selects by index rather than by type, which stays unambiguous even if two alternatives share
    // a payload type.
    out.value.template emplace<I>(std::move(payload));
    return true;
}

// Finds the alternative's index from the JSON tag, then dispatches to the decoder for it.
template <class T> bool decode_tagged(const json::Value& v, std::string_view type_name, T& out, json::Error& error) {
    static constexpr auto shape = arities<T>();
    json::Tag tag;
    if (!json::decode_tag(v, type_name, T::names, shape, tag, error)) return false;
    using Reader = bool (*)(const json::Tag&, std::string_view, T&, json::Error&);
    // The index is known only at run time while decode_alternative needs it as a template
    // argument, so one function pointer is stored per alternative. With tag.index 2 the call goes
    // to decode_alternative<T, 2>.
    static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Reader, sizeof...(I)>{&decode_alternative<T, I>...};
    }(std::make_index_sequence<std::variant_size_v<typename T::Variant>>{});
    return readers[tag.index](tag, type_name, out, error);
}

// Mirrors decode_tagged: the active index picks the name and the payload's tuple is spread into
// separate arguments. A variant left valueless by an exception makes std::visit throw.
template <class T> void encode_tagged(json::Writer& w, const T& v) {
    std::visit(
        [&](const auto& payload) {
            std::apply([&](const auto&... elements) { json::encode_variant(w, T::names[v.index()], elements...); },
                       detail::as_tuple(payload));
        },
        v.value);
}

}  // namespace

// ---- identifiers -------------------------------------------------------------

bool decode(const json::Value& v, HeroClass& out, json::Error& e) { return decode_unit(v, out, hero_class_names, e); }
bool decode(const json::Value& v, AbilityId& out, json::Error& e) { return decode_unit(v, out, ability_id_names, e); }
bool decode(const json::Value& v, EquipmentId& out, json::Error& e) {
    return decode_unit(v, out, equipment_id_names, e);
}
bool decode(const json::Value& v, InvocationKind& out, json::Error& e) {
    return decode_unit(v, out, invocation_kind_names, e);
}
bool decode(const json::Value& v, SpecialState& out, json::Error& e) {
    return decode_unit(v, out, special_state_names, e);
}
bool decode(const json::Value& v, CellKind& out, json::Error& e) { return decode_unit(v, out, cell_kind_names, e); }

void encode(json::Writer& w, const HeroClass& v) { encode_unit(w, v, hero_class_names); }
void encode(json::Writer& w, const AbilityId& v) { encode_unit(w, v, ability_id_names); }
void encode(json::Writer& w, const EquipmentId& v) { encode_unit(w, v, equipment_id_names); }
void encode(json::Writer& w, const InvocationKind& v) { encode_unit(w, v, invocation_kind_names); }
void encode(json::Writer& w, const SpecialState& v) { encode_unit(w, v, special_state_names); }
void encode(json::Writer& w, const CellKind& v) { encode_unit(w, v, cell_kind_names); }

// {"PA": 3}: the kind is the key, the amount its value; the bare kind is refused.
bool decode(const json::Value& v, Characteristic& out, json::Error& error) {
    // Gives every kind one element, which is why tag.element can be read directly below without
    // the array handling of decode_elements.
    static constexpr auto shape = [] {
        std::array<std::uint8_t, characteristic_kind_count> ones{};
        ones.fill(1);
        return ones;
    }();
    json::Tag tag;
    if (!json::decode_tag(v, "Characteristic", characteristic_kind_names, shape, tag, error)) return false;
    // Read into a local so that a refused amount does not leave out with a new kind and an old
    // amount.
    std::int32_t amount = 0;
    if (!decode(*tag.element, amount, error)) return false;
    out = Characteristic{static_cast<CharacteristicKind>(tag.index), amount};
    return true;
}

void encode(json::Writer& w, const Characteristic& v) { json::encode_variant(w, name(v.kind), v.amount); }

// ---- tagged enumerations -----------------------------------------------------

#define MODEL_JSON_TAGGED(Type)                                                                         \
    bool decode(const json::Value& v, Type& out, json::Error& e) { return decode_tagged(v, #Type, out, e); } \
    void encode(json::Writer& w, const Type& v) { encode_tagged(w, v); }

// Each line defines a decode and encode pair for one type. The macro also turns the type's name
// into text for the decoder, so renaming a type changes the name passed to the json helpers.
MODEL_JSON_TAGGED(EffectDuration)
MODEL_JSON_TAGGED(AreaShape)
MODEL_JSON_TAGGED(DisplacementKind)
MODEL_JSON_TAGGED(GlyphEffect)
MODEL_JSON_TAGGED(SpecialDamageKind)
MODEL_JSON_TAGGED(AbilityEffectSpecialHeal)
MODEL_JSON_TAGGED(AbilityEffectTrap)
MODEL_JSON_TAGGED(EffectTargetFilter)
MODEL_JSON_TAGGED(EffectTrigger)
MODEL_JSON_TAGGED(AbilityEffect)
MODEL_JSON_TAGGED(CharacterChange)
MODEL_JSON_TAGGED(CellState)
MODEL_JSON_TAGGED(CellChange)
MODEL_JSON_TAGGED(NetworkClientRequest)
MODEL_JSON_TAGGED(NetworkServerResponse)

#undef MODEL_JSON_TAGGED

// ---- records -----------------------------------------------------------------

bool decode(const json::Value& v, BoardPosition& out, json::Error& error) {
    // Declared before the field list because the readers fill its members during decode_record;
    // the caller's position is replaced only when both coordinates were accepted.
    BoardPosition position;
    const json::FieldReader fields[] = {json::field("i", position.i), json::field("j", position.j)};
    if (!json::decode_record(v, "struct BoardPosition", fields, error)) return false;
    out = position;
    return true;
}

// Writes a position with i 2 and j 5 as {"i":2,"j":5}. The keys must match those in the decoder
// above.
void encode(json::Writer& w, const BoardPosition& v) {
    w.begin_object();
    w.key("i");
    w.integer(v.i);
    w.key("j");
    w.integer(v.j);
    w.end_object();
}

bool decode(const json::Value& v, Hero& out, json::Error& error) {
    Hero hero;
    // The JSON key is "class", while the member is class_ because class is a reserved word. Only
    // invocation is declared optional; the other four use the plain field form.
    const json::FieldReader fields[] = {
        json::field("class", hero.class_),
        json::field("equipments", hero.equipments),
        json::field("abilities", hero.abilities),
        json::field("name", hero.name),
        json::optional_field("invocation", hero.invocation),
    };
    if (!json::decode_record(v, "struct Hero", fields, error)) return false;
    out = std::move(hero);
    return true;
}

void encode(json::Writer& w, const Hero& v) {
    w.begin_object();
    w.key("class");
    encode(w, v.class_);
    w.key("equipments");
    encode(w, v.equipments);
    w.key("abilities");
    encode(w, v.abilities);
    w.key("name");
    w.string(v.name);
    // The key is written whether or not an invocation is present, although the decoder treats it
    // as optional.
    w.key("invocation");
    encode(w, v.invocation);
    w.end_object();
}

bool decode(const json::Value& v, Squad& out, json::Error& error) {
    Squad squad;
    const json::FieldReader fields[] = {json::field("name", squad.name), json::field("squad", squad.squad)};
    // Records pass their name with a "struct " prefix, unlike the tagged enumerations, which pass
    // the bare type name.
    if (!json::decode_record(v, "struct Squad", fields, error)) return false;
    out = std::move(squad);
    return true;
}

void encode(json::Writer& w, const Squad& v) {
    w.begin_object();
    w.key("name");
    w.string(v.name);
    w.key("squad");
    encode(w, v.squad);
    w.end_object();
}

bool decode(const json::Value& v, Player& out, json::Error& error) {
    Player player;
    // All six entries use field rather than optional_field. A new member needs an entry here and a
    // key in the encoder below, as nothing at compile time compares the two for records.
    const json::FieldReader fields[] = {
        json::field("id", player.id),
        json::field("name", player.name),
        json::field("squad", player.squad),
        json::field("gold", player.gold),
        json::field("order", player.order),
        json::field("current_gold_increment", player.current_gold_increment),
    };
    if (!json::decode_record(v, "struct Player", fields, error)) return false;
    out = std::move(player);
    return true;
}

void encode(json::Writer& w, const Player& v) {
    w.begin_object();
    w.key("id");
    w.string(v.id);
    w.key("name");
    w.string(v.name);
    w.key("squad");
    encode(w, v.squad);
    w.key("gold");
    encode(w, v.gold);
    w.key("order");
    encode(w, v.order);
    w.key("current_gold_increment");
    encode(w, v.current_gold_increment);
    w.end_object();
}

}  // namespace model
