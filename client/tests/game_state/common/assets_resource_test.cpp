/*
 * Checks the lookups that go from a hero class, or from a summon's kind and a hero class, to a
 * record of handles. The tests fill the records with handles whose index encodes both the record
 * and the field, so a wrong lookup shows up as a wrong number. They cover an unloaded resource,
 * then the class lookups, then the rule that a summon's own record comes before that of its class.
 */
#include "game_state/common/assets_resource.hpp"

#include <gtest/gtest.h>

#include <array>

namespace velmorin::game_state::common {
namespace {

using model::HeroClass;
using model::InvocationKind;

template <class T>
engine::Handle<T> handle(std::uint32_t index) {
    // The second value is the same for all, so two handles of one type differ by their index
    // alone.
    return engine::Handle<T>{index, 0};
}

// Every handle of the record tells its record (tens) and its field (units).
CharacterAssets numbered_record(std::uint32_t record) {
    // Record 3 gets the indices 30 to 37. With eight fields the units stay below 10, so two
    // records never share an index.
    const std::uint32_t base = record * 10;
    return CharacterAssets{handle<engine::Scene>(base + 0),         handle<engine::Image>(base + 1),
                           handle<engine::AnimationClip>(base + 2), handle<engine::AnimationClip>(base + 3),
                           handle<engine::AnimationClip>(base + 4), handle<engine::AnimationClip>(base + 5),
                           handle<engine::AnimationClip>(base + 6), handle<engine::AnimationClip>(base + 7)};
}

// The 14 class records numbered 1 to 14 in the order they are declared.
AssetsResource numbered_assets() {
    AssetsResource assets;
    // The order here is what the position table of the class test refers to: the thief is 13th,
    // the ghost 5th. Moving an entry means changing that table as well.
    CharacterAssets* records[] = {
        &assets.warrior_assets, &assets.bowman_assets,    &assets.wizard_assets, &assets.necromancer_assets,
        &assets.ghost_assets,   &assets.doctor_assets,    &assets.scientist_assets, &assets.troll_assets,
        &assets.dwarf_assets,   &assets.druid_assets,     &assets.robot_assets,  &assets.mermaid_assets,
        &assets.thief_assets,   &assets.medium_assets,
    };
    // Counting from 1 makes 10 the lowest index and 147 the highest.
    for (std::uint32_t i = 0; i < 14; ++i) *records[i] = numbered_record(i + 1);
    return assets;
}

TEST(AssetsResource, PlaceholdersBeforeLoading) {
    const AssetsResource assets;
    EXPECT_TRUE(assets.invocation_assets.empty());
    EXPECT_FALSE(assets.font.is_valid());
    EXPECT_FALSE(assets.coins_image.is_valid());
    EXPECT_FALSE(assets.click_sound.is_valid());
    EXPECT_FALSE(assets.block_8_scene.is_valid());
    for (std::size_t value = 0; value < model::hero_class_count; ++value) {
        const auto hero_class = static_cast<HeroClass>(value);
        EXPECT_FALSE(class_scene(assets, hero_class).is_valid());
        EXPECT_FALSE(class_skin_image(assets, hero_class).is_valid());
        // Both ways of reaching a class are tried: the value for no summon here, and below it a
        // summon kind that has no record because the map is empty.
        EXPECT_FALSE(character_animation1_clip(assets, no_invocation, hero_class).is_valid());
        EXPECT_FALSE(character_animation5_clip(assets, 0, hero_class).is_valid());
    }
}

TEST(AssetsResource, ClassAccessorsFindTheRecordOfEachClass) {
    const AssetsResource assets = numbered_assets();
    // Class value -> its record's position among the 14 fields.
    const std::array<std::uint32_t, 14> position = {1, 2, 3, 13, 11, 4, 10, 8, 12, 7, 6, 14, 9, 5};
    for (std::size_t value = 0; value < position.size(); ++value) {
        const auto hero_class = static_cast<HeroClass>(value);
        // Class value 3 has position 13, the thief's record, so its scene must be 130, its skin
        // image 131 and its `animation5` clip 137.
        const std::uint32_t base = position[value] * 10;
        EXPECT_EQ(class_scene(assets, hero_class).index, base + 0) << value;
        EXPECT_EQ(class_skin_image(assets, hero_class).index, base + 1) << value;
        EXPECT_EQ(class_animation1_clip(assets, hero_class).index, base + 3) << value;
        EXPECT_EQ(class_animation4_clip(assets, hero_class).index, base + 6) << value;
        EXPECT_EQ(class_animation5_clip(assets, hero_class).index, base + 7) << value;
    }
    // The loop goes by number alone; these two checks tie named classes to named fields, without
    // the table.
    EXPECT_EQ(class_scene(assets, HeroClass::Thief), assets.thief_assets.scene);
    EXPECT_EQ(class_skin_image(assets, HeroClass::Ghost), assets.ghost_assets.skin_image);
}

TEST(AssetsResource, CharacterAccessorsTakeASummonsOwnRecordFirst) {
    AssetsResource assets = numbered_assets();
    const auto byte = [](InvocationKind kind) { return static_cast<std::uint8_t>(kind); };

    // No summon record yet: every kind falls back on the class.
    EXPECT_EQ(character_animation1_clip(assets, byte(InvocationKind::Greed), HeroClass::Warrior),
              assets.warrior_assets.animation1_clip);

    for (std::size_t kind = 0; kind < model::invocation_kind_count; ++kind) {
        // Double is left without a record on purpose of the cases below, where it must fall back
        // on its class.
        if (static_cast<InvocationKind>(kind) == InvocationKind::Double) continue;
        // Summon records start at index 200, above the class records, so a clip taken from the
        // wrong side cannot match by chance.
        assets.invocation_assets[static_cast<InvocationKind>(kind)] = numbered_record(20 + std::uint32_t(kind));
    }
    // Taken after the last insertion, since the cases copy their expected clips from it.
    const CharacterAssets& greed = assets.invocation_assets.at(InvocationKind::Greed);

    struct Case {
        std::uint8_t invocation;
        HeroClass hero_class;
        engine::Handle<engine::AnimationClip> walk, waiting;
    };
    // Greed appears with two classes to show that the class is ignored once a summon record
    // exists. The last three rows reach the class record: no summon, a kind without a record, and
    // the byte 200, which has none either.
    const Case cases[] = {
        {byte(InvocationKind::Greed), HeroClass::Warrior, greed.animation1_clip, greed.animation5_clip},
        {byte(InvocationKind::Greed), HeroClass::Ghost, greed.animation1_clip, greed.animation5_clip},
        {no_invocation, HeroClass::Bowman, assets.bowman_assets.animation1_clip, assets.bowman_assets.animation5_clip},
        {byte(InvocationKind::Double), HeroClass::Robot, assets.robot_assets.animation1_clip,
         assets.robot_assets.animation5_clip},
        {200, HeroClass::Dwarf, assets.dwarf_assets.animation1_clip, assets.dwarf_assets.animation5_clip},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(character_animation1_clip(assets, c.invocation, c.hero_class), c.walk) << int(c.invocation);
        EXPECT_EQ(character_animation5_clip(assets, c.invocation, c.hero_class), c.waiting) << int(c.invocation);
    }
    EXPECT_EQ(invocation_byte(std::nullopt), no_invocation);
    // Compares addresses, not contents: the accessor must return a reference to the map's own
    // record, and a copy would fail here.
    EXPECT_EQ(&character_assets(assets, invocation_byte(InvocationKind::Tree), HeroClass::Druid),
              &assets.invocation_assets.at(InvocationKind::Tree));
}

}  // namespace
}  // namespace velmorin::game_state::common
