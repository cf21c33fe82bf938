/*
 * Shows the newest notice as a small tree of root, panel and parts, and fades it by rewriting
 * colours. spawn_toasts replaces the current toast when an event arrives and builds the new one
 * fully transparent. animate_toasts ages the Toast on the root, turns the age into an opacity and
 * despawns the root at the end of its lifetime. It finds the pieces by walking the tree, so a
 * change to the nesting in one must be matched in the other.
 */
#include "shell/toast.hpp"

#include "game_state/common/localization/localization.hpp"

#include <algorithm>
#include <utility>

namespace velmorin::toast {

namespace {

using game_state::common::AssetsResource;
using game_state::common::make_localized_text;

// The colours take their alpha as an argument, so spawning and fading share the same red, green
// and blue and differ only in opacity.
constexpr engine::Color panel_color(float alpha) { return engine::Color::srgb(0.2f, 0.05f, 0.06f, alpha); }
constexpr engine::Color border_color(float alpha) { return engine::Color::srgb(0.85f, 0.25f, 0.25f, alpha); }
constexpr engine::Color text_color(float alpha) { return engine::Color::srgb(0.9f, 0.91f, 0.92f, alpha); }
constexpr engine::Color tint_color(float alpha) { return engine::Color::srgb(1.0f, 1.0f, 1.0f, alpha); }

// The panel's peak alpha, which leaves it slightly see-through; border, text and icon go up to 1.
constexpr float panel_opacity = 0.92f;
constexpr float fade_in_secs = 0.15f;
constexpr float fade_out_secs = 0.6f;

// A one-item `Mut` query hands back either a nullable `Mut` or an optional one.
template <class T>
engine::Mut<T>* mut_of(engine::Mut<T>& m) {
    // The pointer leads into the caller's variable, so it must not be used after that variable is
    // gone.
    return m ? &m : nullptr;
}
template <class T>
engine::Mut<T>* mut_of(std::optional<engine::Mut<T>>& m) {
    return m ? &*m : nullptr;
}

}  // namespace

float toast_visibility(float age_secs) {
    // The lower of a rising and a falling ramp, clamped. At 0.075 s the rise gives 0.5; at 1.5 s
    // the ramps give 10 and 2.5, clamped to 1; at 2.7 s the fall gives 0.3 / 0.6 = 0.5. From 3 s
    // on it is 0.
    return std::clamp(std::min(age_secs / fade_in_secs, (toast_lifetime_secs - age_secs) / fade_out_secs), 0.0f, 1.0f);
}

void spawn_toasts(engine::Commands commands, engine::MessageReader<ToastEvent> events,
                  engine::Query<engine::Entity, engine::With<Toast>> toasts,
                  std::optional<engine::Res<AssetsResource>> assets) {
    std::optional<ToastEvent> newest;
    // Reads through to the last event: when several arrive together, the earlier ones are never
    // shown.
    for (const ToastEvent& event : events.read()) newest = event;
    if (!newest) return;

    // Reached only with a new event in hand, so a frame without one leaves the current toast
    // alone.
    for (auto [entity] : toasts) commands.entity(entity).despawn();

    const AssetsResource fallback_assets{};
    // Without the assets resource the toast still appears, with a default font and image. The
    // fallback is a named local because store refers to it until the end of the function.
    const AssetsResource& store = assets ? **assets : fallback_assets;
    // Moves only the text out of the event; its kind is still read below.
    auto [shown, localized] = make_localized_text(std::move(newest->text));

    // The root spans the full width and centres its child, so the panel can be as wide as its
    // content and still sit in the middle.
    engine::Node root_node{.position_type = engine::PositionType::Absolute,
                           .bottom = engine::percent(10.0f),
                           .width = engine::percent(100.0f),
                           .justify_content = engine::JustifyContent::Center,
                           .flex_direction = engine::FlexDirection::Row};

    engine::Node panel_node{.align_items = engine::AlignItems::Center,
                            .padding = engine::UiRect::axes(engine::px(24.0f), engine::px(14.0f)),
                            .border = engine::UiRect::all(engine::px(2.0f)),
                            .flex_direction = engine::FlexDirection::Row,
                            .column_gap = engine::px(6.0f)};

    engine::Text text{.text = std::move(shown), .font = store.font, .font_size = 22.0f, .color = text_color(0.0f)};

    commands
        .spawn(engine::Name(toast_root_name), Toast{}, engine::GlobalZIndex{300}, root_node)
        .with_children([&](engine::ChildSpawner& root) {
            // Panel, border, text and icon start at alpha 0, matching toast_visibility at age 0,
            // so the toast cannot flash at full strength before its first fade step.
            root.spawn(panel_node, engine::BorderRadius::all(engine::px(8.0f)),
                       engine::BackgroundColor{panel_color(0.0f)}, engine::BorderColor::all(border_color(0.0f)))
                .with_children([&](engine::ChildSpawner& panel) {
                    panel.spawn(engine::Node{}, std::move(text), std::move(localized));
                    // Leaves only this lambda: a plain notice ends with its text and gets no icon.
                    if (newest->kind != cost_toast_kind) return;
                    // No shrinking, so a long text cannot squeeze the icon below 24 px.
                    engine::Node icon_node{.width = engine::px(24.0f),
                                           .height = engine::px(24.0f),
                                           .flex_shrink = 0.0f};
                    panel.spawn(icon_node, engine::UiImage{.image = store.coins_image, .tint = tint_color(0.0f)},
                                engine::FocusPolicy::Pass);
                });
        });
}

void animate_toasts(engine::Commands commands, engine::Res<engine::Time> time,
                    engine::Query<engine::Entity, engine::Mut<Toast>, const engine::Children&> roots,
                    engine::Query<engine::Mut<engine::BackgroundColor>, engine::Mut<engine::BorderColor>,
                                  const engine::Children&, engine::Without<Toast>>
                        panels,
                    engine::Query<engine::Mut<engine::Text>> texts, engine::Query<engine::Mut<engine::UiImage>> images) {
    const float delta = time->delta_secs();
    for (auto [entity, toast, children] : roots) {
        // A root emptied by a screen's tear-down waits, unaged, for the next toast.
        if (children.empty()) continue;
        toast->time += delta;
        const float age = toast.read().time;
        // Tested before any colouring, so an expired toast is despawned without touching its panel
        // again.
        if (age >= toast_lifetime_secs) {
            commands.entity(entity).despawn();
            continue;
        }
        const float visibility = toast_visibility(age);
        for (engine::Entity child : children) {
            auto panel = panels.get(child);
            // A child of the root that lacks the panel's components is passed over.
            if (!panel) continue;
            auto& [background, border, panel_children] = *panel;
            background->color = panel_color(panel_opacity * visibility);
            *border = engine::BorderColor::all(border_color(visibility));
            for (engine::Entity part : panel_children) {
                // Each part is tried as a text and as an image; a lookup that finds nothing gives
                // a null pointer from mut_of and is skipped.
                auto text = texts.get(part);
                if (engine::Mut<engine::Text>* t = mut_of(text)) (*t)->color = text_color(visibility);
                auto image = images.get(part);
                if (engine::Mut<engine::UiImage>* i = mut_of(image)) (*i)->tint = tint_color(visibility);
            }
        }
    }
}

void ToastPlugin::build(engine::App& app) const {
    app.add_message<ToastEvent>();
    app.add_systems(engine::Update, engine::systems(engine::system<spawn_toasts>(), engine::system<animate_toasts>()));
}

}  // namespace velmorin::toast
