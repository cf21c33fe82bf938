/*
 * Builds the title bar as three nested nodes: an invisible strip that places it, the framed bar,
 * and the title text. The text node starts in English and carries the LocalizedText, through which
 * the localization system rewrites it in the current language.
 */
#include "game_state/common/menu_header.hpp"

#include "game_state/common/localization/localization.hpp"
#include "game_state/common/menu_style.hpp"

#include <utility>

namespace velmorin::game_state::common {

namespace {
constexpr engine::Color header_background = engine::Color::srgb(0.1f, 0.12f, 0.16f, 0.96f);
constexpr engine::Color header_shadow = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.55f);
}  // namespace

const AssetsResource& menu_assets(const std::optional<engine::Res<AssetsResource>>& assets) {
    // Static, because the function returns a reference that must stay valid after the call; its
    // handles are default ones.
    static const AssetsResource none{};
    return assets ? **assets : none;
}

void spawn_menu_header(engine::Commands& commands, const engine::Handle<engine::FontSource>& font,
                       LocalizedText title) {
    // Without a width, the strip stretches between its left and right offsets, and its centring
    // keeps the bar in the middle whatever the length of the title.
    engine::Node root{.position_type = engine::PositionType::Absolute,
                      .left = engine::px(120.0f),
                      .right = engine::px(120.0f),
                      .top = engine::px(5.0f),
                      .height = engine::px(56.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::Center};

    // The bar grows with the title up to the size of the strip; what goes beyond that is clipped.
    engine::Node bar{.overflow = engine::Overflow::clip(),
                     .max_width = engine::percent(100.0f),
                     .max_height = engine::percent(100.0f),
                     .align_items = engine::AlignItems::Center,
                     .justify_content = engine::JustifyContent::Center,
                     .padding = engine::UiRect{engine::px(24.0f), engine::px(24.0f), engine::px(5.0f),
                                               engine::px(5.0f)},
                     .border = engine::UiRect::all(engine::px(2.0f))};
    engine::BoxShadow shadow{{engine::ShadowStyle{engine::px(0.0f), engine::px(3.0f), engine::px(0.0f),
                                                  engine::px(8.0f), header_shadow}}};

    // Rendered before the title is moved into the text node below; afterwards the title would be
    // empty.
    engine::Text text = menu_text(render_localized_text(title, Language::English), 22.0f, font);
    // Keeps a long title on one line, to be clipped by the bar instead of growing in height.
    text.wrap = false;
    // Pass and ignore are set on all three nodes, so the header does not take the pointer from
    // what lies under it.
    commands.spawn(root, engine::FocusPolicy::Pass, engine::Pickable::ignore())
        .with_children([&](engine::ChildSpawner& header) {
            header
                .spawn(bar, engine::BackgroundColor{header_background}, engine::BorderColor::all(gold_border_color),
                       engine::BorderRadius::all(engine::px(8.0f)), std::move(shadow), engine::FocusPolicy::Pass,
                       engine::Pickable::ignore())
                .with_children([&](engine::ChildSpawner& inner) {
                    inner.spawn(engine::Node{}, std::move(text), std::move(title), engine::FocusPolicy::Pass,
                                engine::Pickable::ignore());
                });
        });
}

}  // namespace velmorin::game_state::common
