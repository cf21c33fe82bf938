#include "game_state/common/user_data/squads_resource.hpp"

#include "game_state/common/user_data/user_data_json.hpp"

#include "model/model_json.hpp"

namespace velmorin::game_state::common {
namespace {

using model::AbilityId;
using model::EquipmentId;
using model::HeroClass;

model::Hero hero(std::string name, HeroClass hero_class, std::vector<EquipmentId> equipments,
                 std::vector<AbilityId> abilities) {
    return model::Hero{hero_class, std::move(equipments), std::move(abilities), std::move(name), std::nullopt};
}

struct SquadsFile {
    std::vector<model::Squad> squads;
    std::uint64_t selected = 0;
    std::uint64_t edited = 0;
    std::uint64_t hero_edited = 0;
    bool is_loaded = false;
};

bool decode(const model::json::Value& value, SquadsFile& file, model::json::Error& error) {
    const model::json::FieldReader fields[] = {
        model::json::field("squads", file.squads),
        model::json::field("selected", file.selected),
        model::json::field("edited", file.edited),
        model::json::field("hero_edited", file.hero_edited),
        model::json::field("is_loaded", file.is_loaded),
    };
    return model::json::decode_record(value, "struct SquadsResource", fields, error);
}

}  // namespace

std::vector<model::Squad> default_squads() {
    const std::vector<EquipmentId> sword = {EquipmentId::SuperSword};
    const std::vector<EquipmentId> bow_and_hat = {EquipmentId::LongBow, EquipmentId::MagicHat};
    model::Squad every_class{
        "Legion",
        {
            hero("1", HeroClass::Warrior, sword, {AbilityId::GoodHit, AbilityId::Amplification, AbilityId::Jump}),
            hero("2", HeroClass::Bowman, bow_and_hat,
                 {AbilityId::LongShot, AbilityId::ShortShot, AbilityId::GeneralCessation, AbilityId::RecoilShot,
                  AbilityId::Blindly}),
            hero("3", HeroClass::Wizard, {}, {AbilityId::Fireball}),
            hero("4", HeroClass::Necromancer, bow_and_hat, {AbilityId::ViciousHit}),
            hero("5", HeroClass::Ghost, sword, {AbilityId::Possession}),
            hero("6", HeroClass::Doctor, sword, {AbilityId::Healing, AbilityId::CareTechnique}),
            hero("7", HeroClass::Scientist, sword, {AbilityId::Unsummon}),
            hero("8", HeroClass::Troll, sword, {AbilityId::PowerfulBlow, AbilityId::DigATunnel}),
            hero("9", HeroClass::Dwarf, sword, {AbilityId::Corruption, AbilityId::WarChest, AbilityId::SpeedFailure}),
            hero("10", HeroClass::Druid, sword, {AbilityId::ManaAbuse}),
            hero("11", HeroClass::Robot, sword, {AbilityId::Laser, AbilityId::Lift, AbilityId::Throw}),
            hero("12", HeroClass::Mermaid, sword,
                 {AbilityId::NauticalCharm, AbilityId::BlindAttack, AbilityId::MassiveAttack}),
            hero("13", HeroClass::Thief, sword, {AbilityId::Fear}),
            hero("14", HeroClass::Medium, sword, {AbilityId::Transposition}),
        },
    };
    model::Squad duo{
        "Duo",
        {
            hero("", HeroClass::Bowman, bow_and_hat, {AbilityId::LongShot, AbilityId::ShortShot}),
            hero("", HeroClass::Warrior, sword, {AbilityId::GoodHit, AbilityId::Amplification}),
        },
    };
    return {std::move(every_class), std::move(duo)};
}

std::string encode_squads(const SquadsResource& squads) {
    std::string out;
    out.reserve(128);
    model::json::Writer writer(out);
    writer.begin_object();
    writer.key("squads");
    writer.begin_array();
    for (const model::Squad& squad : squads.squads) model::encode(writer, squad);
    writer.end_array();
    writer.key("selected");
    writer.integer(squads.selected);
    writer.key("edited");
    writer.integer(squads.edited);
    writer.key("hero_edited");
    writer.integer(squads.hero_edited);
    serialize_is_loaded(writer, squads.is_loaded);
    writer.end_object();
    return out;
}

engine::Result<SquadsFileContent> decode_squads_file(std::string_view text) {
    auto decoded = model::json::decode_text<SquadsFile>(text);
    if (!decoded) return engine::unexpected(decoded.error().text());
    return SquadsFileContent{std::move(decoded.value().squads), decoded.value().selected};
}

}  // namespace velmorin::game_state::common
