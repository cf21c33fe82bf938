/*
 * Slides the turn banner across the screen. When a player gains CurrentPlayingPlayer, the spawn
 * system replaces the banner on screen with a new one that has its own material and a text holder
 * starting left of the band. The animation system then adds the frame time to the banner's
 * elapsed, turns it into a progress from 0 to 1, and feeds that to both the material and the
 * text's offset. At progress 1 it despawns the banner.
 */
#include "game_state/playing/ui/your_turn_banner.hpp"

#include "engine/log/log.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/text.hpp"

#include <algorithm>
#include <optional>

namespace velmorin::game_state::playing::ui::your_turn {

using namespace ui_component::text;

// Fast in, slow drift, fast out. The text eases from -100 to 0 until 0.3, drifts to 6 until 0.66,
// then speeds up to 110, past the right edge. The pieces meet at 0 and 6, so changing one end
// means changing its neighbour. At 0.15 rest is 0.5 and the offset is -100 + 100 * 0.875 = -12.5;
// at 0.83 out is 0.5 and it is 6 + 13 = 19.
float banner_text_left_percent(float p) {
    if (p < 0.3f) {
        const float rest = 1.0f - p / 0.3f;
        return -100.0f + 100.0f * (1.0f - rest * rest * rest);
    }
    if (p < 0.66f) return (p - 0.3f) * 6.0f / 0.36f;
    const float out = (p - 0.66f) / 0.34f;
    return 6.0f + 104.0f * out * out * out;
}

namespace {

void spawn_your_turn_banner(
    engine::Commands commands,
    engine::Query<const common::Enemy*, engine::Added<three_d::CurrentPlayingPlayer>,
                  engine::With<common::PlayerComponent>>
        started,
    engine::Query<engine::Entity, engine::With<YourTurnBanner>> banners, engine::Res<common::AssetsResource> assets,
    engine::ResMut<engine::Assets<YourTurnMaterial>> materials) {
    // Stays empty when nobody's turn has just begun, which is different from false, the player's
    // own turn. If several players match at once, the last one decides.
    std::optional<bool> enemy_turn;
    for (auto [enemy] : started) enemy_turn = enemy != nullptr;
    if (!enemy_turn) return;
    for (auto [banner] : banners) commands.entity(banner).despawn();

    const engine::Handle<YourTurnMaterial> material =
        materials->add(YourTurnMaterial{glm::vec4{0.0f, 0.0f, *enemy_turn ? 1.0f : 0.0f, 0.0f}});
    engine::Node root{.position_type = engine::PositionType::Absolute,
                      .overflow = engine::Overflow::clip(),
                      .left = engine::px(0.0f),
                      .right = engine::px(0.0f),
                      .top = engine::percent(22.0f),
                      .height = engine::px(150.0f)};
    // Starts one full band width to the left, the offset the curve gives at progress 0, so the
    // text is out of sight before the first animation step.
    engine::Node holder{.position_type = engine::PositionType::Absolute,
                        .left = engine::percent(-100.0f),
                        .width = engine::percent(100.0f),
                        .height = engine::percent(100.0f),
                        .align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::Center};

    const char* title = *enemy_turn ? "ENEMY TURN" : "YOUR TURN";
    engine::log::info(log_target, "Turn banner: {}", title);
    auto text = ui_localized_text(ui_key(title), 44.0f, engine::Color::white(), assets->font);
    std::get<engine::Text>(text).shadow =
        engine::TextShadow{{0.0f, 3.0f}, *enemy_turn ? engine::Color::srgb(0.9f, 0.1f, 0.1f, 0.9f)
                                                     : engine::Color::srgb(0.25f, 0.85f, 0.25f, 0.9f)};
    commands
        .spawn(root, engine::UiMaterialNode::of(material), engine::GlobalZIndex{90}, YourTurnBanner{material, 0.0f})
        .with_children([&](engine::ChildSpawner& band) {
            band.spawn(holder).insert(YourTurnBannerText{}).with_children([&](engine::ChildSpawner& slide) {
                slide.spawn(std::move(text));
            });
        });
}

void animate_your_turn_banner(engine::Commands commands, engine::Res<engine::Time> time,
                              engine::ResMut<engine::Assets<YourTurnMaterial>> materials,
                              engine::Query<engine::Entity, engine::Mut<YourTurnBanner>> banners,
                              engine::Query<engine::Mut<engine::Node>, engine::With<YourTurnBannerText>> texts,
                              std::optional<engine::Res<TurnBannerHoldResource>> hold) {
    const bool held = hold && (*hold)->held;
    for (auto [entity, banner] : banners) {
        banner->elapsed += time->delta_secs();
        // This caps the time instead of stopping it: a held banner still slides in until 0.6 s,
        // half of 1.2 s, where its text is at about 3.3 percent. Once released it goes on from
        // there.
        if (held) banner->elapsed = std::min(banner.read().elapsed, your_turn_banner_secs * your_turn_banner_hold_progress);
        const float elapsed = banner.read().elapsed;
        const float progress = elapsed / your_turn_banner_secs;
        if (progress >= 1.0f) {
            // Tests watch for the banner between its two log lines.
            engine::log::info(log_target, "Turn banner removed");
            commands.entity(entity).despawn();
            continue;
        }
        if (YourTurnMaterial* material = materials->get_mut(banner.read().material)) {
            material->params.x = progress;
            material->params.y = elapsed;
        }
        const engine::Val left = engine::percent(banner_text_left_percent(progress));
        // Moves every banner text, whichever banner is being stepped, which works because a new
        // turn first despawns the old banners.
        for (auto [node] : texts) node.set_if_neq([&] {
            engine::Node moved = node.read();
            moved.left = left;
            return moved;
        }());
    }
}

}  // namespace

void register_your_turn_banner(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    interface_systems(PlayingUiPhase::Turn, system<spawn_your_turn_banner>(), system<animate_your_turn_banner>()));
}

}  // namespace velmorin::game_state::playing::ui::your_turn
