/*
 * Dresses newly added buttons and then moves them with the pointer. setup_button_style inserts the
 * border, shadow, transform and a zeroed ButtonAnimation; animate_buttons needs these components,
 * steps the three animation values towards their targets and derives scale and shadow from them.
 * The values live on the button's entity, so buttons animate independently of one another.
 */
#include "shell/button_style.hpp"

#include <cmath>

namespace velmorin::button_style {

namespace {

constexpr float border_width_px = 1.5f;
constexpr float corner_radius_px = 12.0f;
// Must add up to 1 with the 0.2 that eased_appearance reaches, or a resting button would not be
// drawn at its laid-out size.
constexpr float first_scale = 0.8f;

constexpr float appearance_rate = 8.0f;  // per second: the grow-in lasts 0.125 s
// A full change takes 1/12 s, about 0.083 s, for hover and 1/25 s, 0.04 s, for press.
constexpr float hover_rate = 12.0f;
constexpr float press_rate = 25.0f;

// Cubic ease-out from 0 to 0.2, fast at first: an appearance of 0.5 already gives 0.2 * (1 -
// 0.125) = 0.175.
float eased_appearance(float appearance) {
    const float rest = 1.0f - appearance;
    return 0.2f * (1.0f - rest * rest * rest);
}

}  // namespace

float approach(float value, float target, float step) {
    const float distance = target - value;
    // Stops overshoot and jitter around the target: from 0.9 towards 1 with a step of 0.2 the
    // result is 1, not 1.1.
    if (std::fabs(distance) <= step) return target;
    return distance > 0.0f ? value + step : value - step;
}

float button_scale(const ButtonAnimation& animation) {
    // Hover and press are relative to the grow-in scale. Fully grown, a hovered button is drawn at
    // 1.05, and one both hovered and pressed at 1 + 0.05 - 0.08 = 0.97.
    return (first_scale + eased_appearance(animation.appearance)) *
           (1.0f + 0.05f * animation.hover - 0.08f * animation.press);
}

void setup_button_style(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::Mut<engine::Node>,
                  engine::Or<engine::Added<engine::Button>, engine::Added<StyledButton>>, engine::Without<StaticButton>>
        buttons) {
    for (auto [entity, node] : buttons) {
        node->border = engine::UiRect::all(engine::px(border_width_px));
        // Starts at the scale that button_scale gives for three zeros, so the first animated frame
        // makes no jump.
        engine::UiTransform transform;
        transform.scale = {first_scale, first_scale};
        commands.entity(entity).insert(
            engine::BorderRadius::all(engine::px(corner_radius_px)),
            engine::BorderColor::all(engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.08f)),
            engine::BoxShadow{{engine::ShadowStyle{.x_offset = engine::px(0.0f),
                                                   .y_offset = engine::px(4.0f),
                                                   .spread_radius = engine::px(0.0f),
                                                   .blur_radius = engine::px(8.0f),
                                                   .color = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.5f)}}},
            transform, ButtonAnimation{});
    }
}

void center_button_text(engine::Query<engine::Mut<engine::Text>, const engine::Parent&, engine::Added<engine::Text>> texts,
                        engine::Query<engine::Entity, engine::With<engine::Button>> buttons) {
    for (auto [text, parent] : texts) {
        // Only the direct parent is looked at: a text nested deeper inside a button keeps its own
        // justification.
        if (buttons.contains(parent.get())) text->justify = engine::JustifyText::Center;
    }
}

void animate_buttons(engine::Res<engine::Time> time,
                     engine::Query<engine::Mut<ButtonAnimation>, engine::Mut<engine::UiTransform>,
                                   engine::Mut<engine::BoxShadow>, const engine::Interaction*, const engine::Children*>
                         styled,
                     engine::Query<const engine::Interaction&> interactions) {
    const float dt = time->delta_secs();
    for (auto [animation, transform, shadow, interaction, children] : styled) {
        // Interaction and children are optional here; a missing interaction counts as None.
        const engine::Interaction own = interaction ? *interaction : engine::Interaction::None;
        bool hovered = own != engine::Interaction::None;
        // A pointer over a direct child also counts as hovering the button, so its label or icon
        // does not cancel the effect. Pressing, below, looks at the button's own state alone.
        if (!hovered && children) {
            for (engine::Entity child : *children) {
                const engine::Interaction* state = interactions.get(child);
                if (state && *state != engine::Interaction::None) {
                    hovered = true;
                    break;
                }
            }
        }
        const bool pressed = own == engine::Interaction::Pressed;

        ButtonAnimation& values = *animation;
        // Rates are per second, so multiplying by dt keeps the speed the same at different frame
        // rates.
        values.appearance = approach(values.appearance, 1.0f, appearance_rate * dt);
        values.hover = approach(values.hover, hovered ? 1.0f : 0.0f, hover_rate * dt);
        values.press = approach(values.press, pressed ? 1.0f : 0.0f, press_rate * dt);

        const float scale = button_scale(values);
        transform->scale = {scale, scale};

        // Pressing cancels the hover lift. At lift 1 the shadow has offset 8 and blur 14, at lift
        // 0 offset 3 and blur 6.
        const float lift = values.hover * (1.0f - values.press);
        // Runs from 0.35 to 0.55 as the button grows in.
        const float alpha = 0.35f + eased_appearance(values.appearance);
        for (engine::ShadowStyle& entry : shadow->shadows) {
            entry.y_offset = engine::px(3.0f + 5.0f * lift);
            entry.blur_radius = engine::px(6.0f + 8.0f * lift);
            entry.color = engine::Color::srgb(0.0f, 0.0f, 0.0f, alpha);
        }
    }
}

void ButtonStylePlugin::build(engine::App& app) const {
    app.add_systems(engine::Update, engine::systems(engine::system<setup_button_style>(),
                                                    engine::system<center_button_text>(),
                                                    engine::system<animate_buttons>()));
}

}  // namespace velmorin::button_style
