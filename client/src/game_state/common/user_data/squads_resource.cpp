/*
 * Supplies the starting squads and converts the squads resource to and from JSON text. One record
 * description serves both directions, so the keys written and the keys read cannot drift apart.
 * Encoding writes all five fields, while decoding fills a temporary resource and hands on only the
 * squads and the selected index. The editing positions and the load flag of a saved file therefore
 * never reach the running game.
 */
#include "game_state/common/user_data/squads_resource.hpp"

#include "model/model_json.hpp"

namespace velmorin::game_state::common {
namespace {

using model::AbilityId;
using model::EquipmentId;
using model::HeroClass;

model::Hero hero(std::string name, HeroClass hero_class, std::vector<EquipmentId> equipments,
                 std::vector<AbilityId> abilities) {
    // The initialisation is positional: the name is the first parameter here but the fourth field
    // of the hero, so a change to the field order of `model::Hero` must be followed here.
    return model::Hero{hero_class, std::move(equipments), std::move(abilities), std::move(name), std::nullopt};
}

// Every field is required, the ones loading does not use too.
template <class Self> auto squads_record(Self& squads) {
    using model::json::field;
    // `Self` is deduced as const for encoding and as mutable for decoding, which lets one list
    // serve both. Renaming a key makes files saved earlier lack a required field, so they would be
    // refused.
    return model::json::record("struct SquadsResource", field("squads", squads.squads),
                               field("selected", squads.selected), field("edited", squads.edited),
                               field("hero_edited", squads.hero_edited), field("is_loaded", squads.is_loaded));
}

}  // namespace

std::vector<model::Squad> default_squads() {
    const std::vector<EquipmentId> sword = {EquipmentId::SuperSword};
    const std::vector<EquipmentId> bow_and_hat = {EquipmentId::LongBow, EquipmentId::MagicHat};
    // Fourteen heroes of fourteen different classes, named by their position; the wizard alone
    // carries no equipment.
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
    // The order matters: `selected` starts at 0, so a new player plays with "Legion" until another
    // squad is chosen. Elements of an initializer list are const, so the vector still copies both
    // squads; the moves only spare the copy into the list.
    return {std::move(every_class), std::move(duo)};
}

std::string encode_squads(const SquadsResource& squads) { return model::json::encode_text(squads_record(squads)); }

engine::Result<SquadsFileContent> decode_squads_file(std::string_view text) {
    // The default squads this starts with are no fallback: a file without "squads" is refused like
    // one without any other field.
    SquadsResource file;
    if (auto refused = model::json::decode_text_into(text, squads_record(file))) {
        return engine::unexpected(refused->text());
    }
    // The index is passed on as read: a file with two squads and "selected" 7 gives 7.
    return SquadsFileContent{std::move(file.squads), file.selected};
}

}  // namespace velmorin::game_state::common
