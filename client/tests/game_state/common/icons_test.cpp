/*
 * Checks the icons drawn in code for abilities and equipment, from the choice of a key to the
 * finished pixels. A key stands for one category or for a pair; the two resources map each key to
 * a handle, and the images themselves lie in a shared store. Drawing is tested by calling the
 * drawing functions directly, the resources through a small world that holds both. The last test
 * lays all the icons out on one sheet, writes it as a PNG and compares what it reads back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <set>
#include <vector>

#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/loaders.hpp"
#include "engine/render/png.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/equipment_icons.hpp"
#include "model/identifiers.hpp"

using namespace velmorin::game_state::common;
using Cat = AbilityIconCategory;
using Kind = model::CharacteristicKind;
using Effect = model::AbilityEffect;
using Rgba = std::array<int, 4>;

namespace {

Rgba pixel(const engine::Image& image, std::uint32_t row, std::uint32_t column) {
    // Rows follow each other, with four bytes per pixel: row 24, column 8 of a 48 wide image
    // starts at byte (24 * 48 + 8) * 4 = 4640. Nothing checks the range, so both numbers must lie
    // inside the image.
    const std::byte* p = &image.data[(std::size_t(row) * image.width + column) * 4];
    return {int(p[0]), int(p[1]), int(p[2]), int(p[3])};
}

// The drawing functions take a lone category as their first argument. A lone ability key keeps it
// in `second` instead, so the two must not be mixed up.
engine::Image single(Cat category) { return draw_icon_image(category, no_icon_part); }
engine::Image pair(Cat a, Cat b) { return draw_icon_image(a, std::uint8_t(b)); }
engine::Image single(Kind kind) { return draw_equipment_icon_image(kind, no_icon_part); }

// Same pixels in columns [from, to).
bool same_columns(const engine::Image& a, const engine::Image& b, std::uint32_t from, std::uint32_t to) {
    // `to` itself is left out, so 0 to 24 and 24 to 48 cover the two halves without overlap.
    for (std::uint32_t row = 0; row < icon_side; ++row)
        for (std::uint32_t column = from; column < to; ++column)
            if (pixel(a, row, column) != pixel(b, row, column)) return false;
    return true;
}

Effect damage() { return Effect::Damage{10}; }
// The sign is what matters to the icon choice: above zero counts as a buff, below as a debuff, and
// zero as neither.
Effect change(std::int32_t amount) {
    return Effect::ChangeCharacteristic{{Kind::PA, amount}, model::EffectDuration::Forever{}};
}

struct Icons {
    engine::World world;
    Icons() {
        // The image store must exist before the two calls below, which throw without it.
        world.insert_resource(engine::Assets<engine::Image>{});
        init_ability_icons(world);
        init_equipment_icons(world);
    }
    const engine::Image& image(const engine::Handle<engine::Image>& handle) {
        // The result is dereferenced unchecked, so the handle must come from this world's store.
        return *world.resource<engine::Assets<engine::Image>>().get(handle);
    }
};

}  // namespace

TEST(IconResources, HoldEveryKeyOnceWithAFullSizeImage) {
    Icons icons;
    const auto& abilities = icons.world.resource<AbilityIcons>().icons;
    const auto& equipment = icons.world.resource<EquipmentIcons>().icons;
    // Eleven categories give 11 single icons and 11 * 10 / 2 = 55 pairs, 66 in all; in the same
    // way ten kinds give 10 + 45 = 55.
    EXPECT_EQ(abilities.size(), 66u);
    EXPECT_EQ(equipment.size(), 55u);
    // 66 + 55: each key has an image of its own and nothing else is stored.
    EXPECT_EQ(icons.world.resource<engine::Assets<engine::Image>>().size(), 121u);
    for (const AbilityIconKey key : ability_icon_keys()) {
        ASSERT_TRUE(abilities.contains(key));
        if (key.is_pair()) {
            // a pair comes in priority order only
            const auto a = std::find(ability_icon_priority.begin(), ability_icon_priority.end(), Cat(key.first));
            const auto b = std::find(ability_icon_priority.begin(), ability_icon_priority.end(), Cat(key.second));
            EXPECT_LT(a, b);
        } else {
            // In a lone ability key the first part holds 255 and the category is the second part.
            EXPECT_EQ(key.first, 255);
        }
    }
    for (const EquipmentIconKey key : equipment_icon_keys()) {
        ASSERT_TRUE(equipment.contains(key));
        if (key.is_pair()) {
            // Equipment pairs are ordered by the value of the kind, not by a priority list as
            // abilities are, so one pair of kinds cannot appear under two keys.
            EXPECT_LT(key.first, key.second);
        }
    }
    auto check = [&](const engine::Handle<engine::Image>& handle) {
        const engine::Image& image = icons.image(handle);
        EXPECT_EQ(image.width, 48u);
        EXPECT_EQ(image.height, 48u);
        EXPECT_EQ(image.format, engine::ImageFormat::Rgba8Srgb);
        // 48 * 48 pixels of 4 bytes.
        EXPECT_EQ(image.data.size(), 9216u);
        EXPECT_EQ(image.sampler, engine::SamplerDescriptor{});
    };
    for (const auto& [key, handle] : abilities) check(handle);
    for (const auto& [key, handle] : equipment) check(handle);
}

TEST(IconResources, AreMadeOnceAndNeedTheImageStore) {
    Icons icons;
    // The fixture has already made both sets; calling again must leave the store at 121 images,
    // not double it.
    init_ability_icons(icons.world);
    init_equipment_icons(icons.world);
    EXPECT_EQ(icons.world.resource<engine::Assets<engine::Image>>().size(), 121u);

    engine::World bare;
    EXPECT_THROW(init_ability_icons(bare), engine::EcsError);
    EXPECT_THROW(init_equipment_icons(bare), engine::EcsError);
}

// Expected bytes worked out by hand from the drawing rules: a 0.97 disc, a rim
// past 0.82 at 0.45 c + 0.55, a background of 0.85 c (abilities) or 0.82 c
// (equipment), white glyphs.
TEST(IconDrawing, PixelsMatchTheFormulas) {
    struct Case {
        const char* what;
        engine::Image image;
        std::uint32_t row, column;
        Rgba expected;
    };
    // Distances are counted from the middle in half sides. In row 24, column 40 lies at about
    // 0.69, inside the background; column 45 at about 0.90, in the rim; column 47 is cut by the
    // edge at 0.97. There the alpha is 255 * 3 / 9 = 85, while the colour stays that of the full
    // rim: it is not multiplied by the alpha.
    const Case cases[] = {
        {"corner top left", single(Cat::DamageIcon), 0, 0, {0, 0, 0, 0}},
        {"corner bottom right", pair(Cat::SummonIcon, Cat::DamageIcon), 47, 47, {0, 0, 0, 0}},
        {"corner top right", single(Kind::Health), 0, 47, {0, 0, 0, 0}},
        {"corner bottom left", single(Kind::PO), 47, 0, {0, 0, 0, 0}},
        {"sword centre", single(Cat::DamageIcon), 24, 24, {255, 255, 255, 255}},
        {"sword rim", single(Cat::DamageIcon), 24, 45, {229, 158, 158, 255}},
        // three of the nine samples fall inside the disc
        {"sword disc edge", single(Cat::DamageIcon), 24, 47, {229, 158, 158, 85}},
        {"plus background", single(Cat::HealIcon), 24, 40, {43, 134, 60, 255}},
        {"ring hole", single(Kind::PO), 24, 24, {69, 131, 184, 255}},
        {"curved arrow centre", single(Kind::Dodge), 24, 24, {140, 100, 175, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pixel(c.image, c.row, c.column), c.expected);
    }
}

TEST(IconDrawing, EverySingleIconIsTransparentAtItsCornersAndOpaqueAtItsCentre) {
    std::vector<engine::Image> singles;
    for (Cat category : ability_icon_priority) singles.push_back(single(category));
    for (std::size_t kind = 0; kind < model::characteristic_kind_count; ++kind) singles.push_back(single(Kind(kind)));
    for (const engine::Image& image : singles) {
        // The corners lie outside the disc, and their colour must be zero too, not just their
        // alpha.
        for (auto [row, column] : {std::pair{0u, 0u}, {0u, 47u}, {47u, 0u}, {47u, 47u}})
            EXPECT_EQ(pixel(image, row, column), (Rgba{0, 0, 0, 0}));
        // Holds whether the glyph covers the centre or leaves it open, since the background is
        // opaque as well.
        EXPECT_EQ(pixel(image, 24, 24)[3], 255);
    }
}

TEST(IconDrawing, NoTwoSingleIconsLookAlike) {
    // Both families go into one set, so an ability icon may not match an equipment icon either.
    // `insert` reports false when the same bytes are already there.
    std::set<std::vector<std::byte>> seen;
    for (Cat category : ability_icon_priority) EXPECT_TRUE(seen.insert(single(category).data).second);
    for (std::size_t kind = 0; kind < model::characteristic_kind_count; ++kind)
        EXPECT_TRUE(seen.insert(single(Kind(kind)).data).second);
    // Buff and Control share a colour: only the glyph tells them apart.
    EXPECT_EQ(ability_icon_colour(Cat::BuffIcon).r, ability_icon_colour(Cat::ControlIcon).r);
}

TEST(IconDrawing, APairShowsEachGlyphSqueezedIntoItsHalf) {
    const engine::Image heal_trap = pair(Cat::HealIcon, Cat::TrapIcon);
    // Each half depends only on its own category.
    EXPECT_TRUE(same_columns(heal_trap, pair(Cat::HealIcon, Cat::OtherIcon), 0, 24));
    EXPECT_TRUE(same_columns(heal_trap, pair(Cat::DamageIcon, Cat::TrapIcon), 24, 48));
    // Shows that the comparison can fail: with another first category the left half must differ.
    EXPECT_FALSE(same_columns(heal_trap, pair(Cat::DamageIcon, Cat::TrapIcon), 0, 24));

    // The plus's arm at half width: column 8 is on it in the pair and off it
    // alone; column 20 is the other way round.
    const engine::Image heal = single(Cat::HealIcon);
    // The glyph is squeezed to half its width, so column 20 of the pair shows what the lone plus
    // has near column 40, which is background, and column 8 what it has near column 16, on the
    // arm.
    EXPECT_EQ(pixel(heal_trap, 24, 8), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(heal, 24, 8), (Rgba{43, 134, 60, 255}));
    EXPECT_EQ(pixel(heal_trap, 24, 20), (Rgba{43, 134, 60, 255}));
    EXPECT_EQ(pixel(heal, 24, 20), (Rgba{255, 255, 255, 255}));

    // Equipment pairs split the same way.
    const engine::Image pa_health = draw_equipment_icon_image(Kind::PA, std::uint8_t(Kind::Health));
    EXPECT_TRUE(same_columns(pa_health, draw_equipment_icon_image(Kind::PA, std::uint8_t(Kind::Dodge)), 0, 24));
    EXPECT_TRUE(same_columns(pa_health, draw_equipment_icon_image(Kind::PM, std::uint8_t(Kind::Health)), 24, 48));
}

TEST(AbilityIconChoice, CategoriesByPriorityFirstTwoShown) {
    struct Case {
        const char* what;
        std::vector<Effect> effects;
        AbilityIconKey expected;
    };
    // The order of the effects does not matter: move, heal, damage still gives damage and heal,
    // the first two by priority, and the move is dropped. A category met twice counts once, and
    // with no category at all the icon is `OtherIcon`.
    const Case cases[] = {
        {"nothing", {}, AbilityIconKey::single(Cat::OtherIcon)},
        {"gold only", {Effect::AddGold{100, model::EffectTrigger::Always{}}}, AbilityIconKey::single(Cat::OtherIcon)},
        {"summon and damage",
         {damage(), Effect::Invocation{model::InvocationKind::Tree}},
         AbilityIconKey::pair(Cat::SummonIcon, Cat::DamageIcon)},
        {"damage, heal, move", {Effect::Move{}, Effect::Heal{5}, damage()},
         AbilityIconKey::pair(Cat::DamageIcon, Cat::HealIcon)},
        {"a change of nothing", {change(0)}, AbilityIconKey::single(Cat::OtherIcon)},
        {"up and down", {change(-1), change(2)}, AbilityIconKey::pair(Cat::BuffIcon, Cat::DebuffIcon)},
        {"down only, twice", {change(-1), change(-2)}, AbilityIconKey::single(Cat::DebuffIcon)},
        {"a change on the caster counts",
         {Effect::ChangeCharacteristicSelf{{Kind::Power, 3}, model::EffectDuration::Forever{}}},
         AbilityIconKey::single(Cat::BuffIcon)},
        {"kinds outside the table are passed over",
         {Effect::Aoe{}, Effect::ChainAbility{}, Effect::Glyph{}, Effect::Trap{}},
         AbilityIconKey::single(Cat::TrapIcon)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ability_icon_key(c.effects), c.expected);
    }
    const std::vector<Effect> three = {damage(), Effect::Heal{5}, Effect::Move{}};
    // The full list keeps all three categories in priority order; the cut to two belongs to the
    // key.
    EXPECT_EQ(ability_icon_categories(three), (std::vector<Cat>{Cat::DamageIcon, Cat::HealIcon, Cat::MoveIcon}));
}

TEST(AbilityIconChoice, EveryAbilityOfTheRulesFindsItsIcon) {
    Icons icons;
    const AbilityIcons& resource = icons.world.resource<AbilityIcons>();
    // The lookup returns a handle, so the key is found by searching the map backwards. This works
    // because each key has its own image.
    auto key_of = [&](model::AbilityId id) {
        const engine::Handle<engine::Image> handle = ability_icon(resource, id);
        EXPECT_TRUE(handle.is_strong());
        for (const auto& [key, stored] : resource.icons)
            if (stored == handle) return key;
        ADD_FAILURE() << "no icon for " << model::name(id);
        // Lets the test go on after a failure, so one missing icon does not hide the others.
        return AbilityIconKey{};
    };
    // The keys are not used here: the search inside `key_of` is the check that every ability has a
    // stored icon.
    for (std::size_t i = 0; i < model::ability_id_count; ++i) key_of(model::AbilityId(i));

    using Id = model::AbilityId;
    EXPECT_EQ(key_of(Id::PickPocket), AbilityIconKey::single(Cat::OtherIcon));     // gold only
    EXPECT_EQ(key_of(Id::ViewAid), AbilityIconKey::single(Cat::OtherIcon));        // a glyph only
    EXPECT_EQ(key_of(Id::Apprentice), AbilityIconKey::single(Cat::SummonIcon));
    EXPECT_EQ(key_of(Id::Fireball), AbilityIconKey::pair(Cat::DamageIcon, Cat::DotIcon));
    EXPECT_EQ(key_of(Id::Sacrifice), AbilityIconKey::pair(Cat::DamageIcon, Cat::HealIcon));
    // heal, shields, silence: the control is not shown
    EXPECT_EQ(key_of(Id::SpiritualWithdrawal), AbilityIconKey::pair(Cat::HealIcon, Cat::ProtectIcon));
    // a loss to the target and a gain to the caster
    EXPECT_EQ(key_of(Id::ManaAbuse), AbilityIconKey::pair(Cat::DamageIcon, Cat::BuffIcon));
    EXPECT_EQ(key_of(Id::Harassment), AbilityIconKey::single(Cat::DebuffIcon));
}

TEST(EquipmentIconChoice, KindsOfTheBonusesInOrder) {
    using C = model::Characteristic;
    struct Case {
        const char* what;
        std::vector<C> modifiers;
        EquipmentIconKey expected;
    };
    // Pairs are written as two kind values, the smaller first, like the stored keys. Without a
    // bonus the key falls back on Power; with three kinds the third is left out.
    const Case cases[] = {
        {"no bonus", {}, EquipmentIconKey::single(Kind::Power)},
        {"one", {{Kind::Dodge, 5}}, EquipmentIconKey::single(Kind::Dodge)},
        {"health then PA", {{Kind::Health, 10}, {Kind::PA, 1}}, EquipmentIconKey{0, 3}},
        {"a repeat next to itself counts once", {{Kind::Health, 10}, {Kind::Health, 5}},
         EquipmentIconKey::single(Kind::Health)},
        {"a repeat, then another kind", {{Kind::Invocation, 1}, {Kind::Invocation, 1}, {Kind::PM, 1}},
         EquipmentIconKey{1, 9}},
        {"first two of three", {{Kind::Power, 1}, {Kind::Resistance, 1}, {Kind::PA, 1}}, EquipmentIconKey{4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(equipment_icon_key(c.modifiers), c.expected);
    }

    Icons icons;
    const auto& map = icons.world.resource<EquipmentIcons>().icons;
    // A key missing from the map would leave that piece of equipment without an icon.
    for (std::size_t i = 0; i < model::equipment_id_count; ++i)
        EXPECT_TRUE(map.contains(equipment_icon_key(model::EquipmentId(i)))) << i;
    EXPECT_EQ(equipment_icon_key(model::EquipmentId::SummonerTome), EquipmentIconKey::pair(Kind::Invocation, Kind::Power));
    EXPECT_EQ(equipment_icon_key(model::EquipmentId::BeastWhistle), EquipmentIconKey::single(Kind::Invocation));
}

// Every icon over grey, three times its size, for a look by eye: read back, each slot of the sheet
// shows its own icon and no two slots look alike.
TEST(IconDrawing, WritesAContactSheetWhereEverySlotShowsItsIcon) {
    std::vector<engine::Image> all;
    const std::vector<AbilityIconKey> abilities = ability_icon_keys();
    // Abilities come first and equipment after them; the slot numbers below depend on this order.
    // A lone ability key has its category in `second`, so that part is the one drawn.
    for (const AbilityIconKey key : abilities)
        all.push_back(key.is_pair() ? pair(Cat(key.first), Cat(key.second)) : single(Cat(key.second)));
    // Here the lone kind is the first part, and the second may be the mark for no part, which the
    // drawing function takes as it is.
    for (const EquipmentIconKey key : equipment_icon_keys())
        all.push_back(draw_equipment_icon_image(Kind(key.first), key.second));
    // A cell is (48 + 4) * 3 = 156 pixels wide: the icon takes 144 and leaves a margin of 6 on
    // each side.
    constexpr std::uint32_t per_row = 11, scale = 3, cell = (icon_side + 4) * scale, grey = 96;
    // Rounds up, so that a row begun gets its full height: 66 icons need (66 + 10) / 11 = 6 rows,
    // and 67 would need 7.
    const auto rows_of = [](std::size_t count) { return std::uint32_t((count + per_row - 1) / per_row); };
    const std::uint32_t ability_rows = rows_of(abilities.size());
    const std::uint32_t rows = ability_rows + rows_of(all.size() - abilities.size());
    // Equipment starts on a fresh row.
    const auto slot_origin = [&](std::size_t n) {
        const std::size_t slot = n < abilities.size() ? n : ability_rows * per_row + (n - abilities.size());
        // Slot 67 is column 1 of row 6, so its icon starts at x = 156 + 6 = 162 and y = 936 + 6 =
        // 942.
        return std::pair{std::uint32_t(slot % per_row) * cell + 2 * scale, std::uint32_t(slot / per_row) * cell + 2 * scale};
    };
    // Blends by alpha in whole numbers: 229 at alpha 85 gives (229 * 85 + 96 * 170) / 255 = 140,
    // rounded down. Drawing and checking both use it, so their rounding agrees.
    const auto over_grey = [](const Rgba& p, int k) { return std::uint8_t((p[k] * p[3] + grey * (255 - p[3])) / 255); };
    engine::RgbaImage sheet;
    sheet.width = per_row * cell;
    sheet.height = rows * cell;
    sheet.pixels.assign(std::size_t(sheet.width) * sheet.height * 4, grey);
    for (std::size_t n = 0; n < all.size(); ++n) {
        const auto [x0, y0] = slot_origin(n);
        for (std::uint32_t y = 0; y < icon_side * scale; ++y)
            for (std::uint32_t x = 0; x < icon_side * scale; ++x) {
                // Dividing by the scale repeats each icon pixel three times in both directions.
                const Rgba p = pixel(all[n], y / scale, x / scale);
                std::uint8_t* out = &sheet.pixels[(std::size_t(y0 + y) * sheet.width + x0 + x) * 4];
                for (int k = 0; k < 3; ++k) out[k] = over_grey(p, k);
                out[3] = 255;
            }
    }
    // The sheet goes to the working directory and is left there after the test for someone to look
    // at.
    const std::filesystem::path path = std::filesystem::current_path() / "icon_contact_sheet.png";
    ASSERT_TRUE(engine::write_png(path.string(), sheet));

    std::ifstream file(path, std::ios::binary);
    // The extra brackets around the first argument keep the line from being read as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto read = engine::decode_png(std::as_bytes(std::span(bytes)), true);
    ASSERT_TRUE(read.has_value());
    // The sizes must match before the loops below, as `pixel` does not check its range.
    ASSERT_EQ(read->width, sheet.width);
    ASSERT_EQ(read->height, sheet.height);
    std::set<std::vector<std::uint8_t>> slots;
    for (std::size_t n = 0; n < all.size(); ++n) {
        const auto [x0, y0] = slot_origin(n);
        std::vector<std::uint8_t> shown, expected;
        for (std::uint32_t y = 0; y < icon_side * scale; ++y)
            for (std::uint32_t x = 0; x < icon_side * scale; ++x) {
                // The expected side is worked out again from the icon, not taken from `sheet`, so
                // a slot drawn in the wrong place is caught as well as a fault in the file.
                const Rgba p = pixel(*read, y0 + y, x0 + x), icon = pixel(all[n], y / scale, x / scale);
                for (int k = 0; k < 3; ++k) {
                    shown.push_back(std::uint8_t(p[k]));
                    expected.push_back(over_grey(icon, k));
                }
            }
        EXPECT_EQ(shown, expected) << "slot " << n;
        // Moved only after the comparison, which still needs the bytes.
        slots.insert(std::move(shown));
    }
    // Two slots that look alike would merge in the set and make it smaller than the list. This
    // covers the pairs too, which the test of single icons leaves out.
    EXPECT_EQ(slots.size(), all.size());
}
