// JSON forms of the records: positions, heroes, squads and players.
#include "model/model_json_forms.hpp"

namespace model {

bool decode(const json::Value& v, BoardPosition& out, json::Error& error) {
    BoardPosition position;
    const json::FieldReader fields[] = {json::field("i", position.i), json::field("j", position.j)};
    if (!json::decode_record(v, "struct BoardPosition", fields, error)) return false;
    out = position;
    return true;
}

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
    w.key("invocation");
    encode(w, v.invocation);
    w.end_object();
}

bool decode(const json::Value& v, Squad& out, json::Error& error) {
    Squad squad;
    const json::FieldReader fields[] = {json::field("name", squad.name), json::field("squad", squad.squad)};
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
