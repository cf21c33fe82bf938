// JSON forms of the records: positions, heroes, squads and players.
#include "model/model_json_forms.hpp"

namespace model {
namespace {

// Accepts const and mutable positions, so reading and writing share one field list. The order
// matters too: `[3, 4]` is read by place as i = 3, j = 4.
auto record_of(detail::MaybeConst<BoardPosition> auto& v) {
    return json::record("struct BoardPosition", json::field("i", v.i), json::field("j", v.j));
}

// The key is `class`, but the member needs the underscore because the bare word is a C++ keyword.
auto record_of(detail::MaybeConst<Hero> auto& v) {
    return json::record("struct Hero", json::field("class", v.class_), json::field("equipments", v.equipments),
                        json::field("abilities", v.abilities), json::field("name", v.name),
                        json::optional_field("invocation", v.invocation));
}

auto record_of(detail::MaybeConst<Squad> auto& v) {
    return json::record("struct Squad", json::field("name", v.name), json::field("squad", v.squad));
}

// `squad` is here a plain vector of `Hero`, not a `Squad`, so a player's heroes come without a
// squad name.
auto record_of(detail::MaybeConst<Player> auto& v) {
    return json::record("struct Player", json::field("id", v.id), json::field("name", v.name),
                        json::field("squad", v.squad), json::field("gold", v.gold), json::field("order", v.order),
                        json::field("current_gold_increment", v.current_gold_increment));
}

// A refused record leaves `out` as it was.
template <class T> bool decode_whole(const json::Value& v, T& out, json::Error& error) {
    // The record refers to the fields of this local, which may be partly filled when a later field
    // fails. `T` must therefore be default constructible and movable.
    T read;
    if (!json::decode_record(v, record_of(read), error)) return false;
    out = std::move(read);
    return true;
}

}  // namespace

bool decode(const json::Value& v, BoardPosition& out, json::Error& error) { return decode_whole(v, out, error); }
// `v` is const here, so `record_of` yields a read-only record. The inner call receives that
// record, not a `BoardPosition`, and so does not call itself.
void encode(json::Writer& w, const BoardPosition& v) { encode(w, record_of(v)); }

bool decode(const json::Value& v, Hero& out, json::Error& error) { return decode_whole(v, out, error); }
void encode(json::Writer& w, const Hero& v) { encode(w, record_of(v)); }

bool decode(const json::Value& v, Squad& out, json::Error& error) { return decode_whole(v, out, error); }
void encode(json::Writer& w, const Squad& v) { encode(w, record_of(v)); }

bool decode(const json::Value& v, Player& out, json::Error& error) { return decode_whole(v, out, error); }
void encode(json::Writer& w, const Player& v) { encode(w, record_of(v)); }

}  // namespace model
