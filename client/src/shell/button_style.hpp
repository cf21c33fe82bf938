#pragma once

// One look and one motion for every interface button: faint border, rounded
// corners, a drop shadow, a grow-in, and hover and press reactions. Screens
// choose only the background and text colours.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"

namespace velmorin::button_style {

// Opts a node that is not a framework button in (with an `Interaction`).
struct StyledButton {};

// Opts a framework button out, when it carries it as its button is added.
struct StaticButton {};

// Each 0 to 1.
struct ButtonAnimation {
    float appearance = 0.0f;
    float hover = 0.0f;
    float press = 0.0f;
    bool operator==(const ButtonAnimation&) const = default;
};

// Moves `value` towards `target` by at most `step`, landing on it exactly.
float approach(float value, float target, float step);

// The drawn scale for the three animation values.
float button_scale(const ButtonAnimation& animation);

void setup_button_style(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::Mut<engine::Node>,
                  engine::Or<engine::Added<engine::Button>, engine::Added<StyledButton>>, engine::Without<StaticButton>>
        buttons);

void center_button_text(engine::Query<engine::Mut<engine::Text>, const engine::Parent&, engine::Added<engine::Text>> texts,
                        engine::Query<engine::Entity, engine::With<engine::Button>> buttons);

void animate_buttons(engine::Res<engine::Time> time,
                     engine::Query<engine::Mut<ButtonAnimation>, engine::Mut<engine::UiTransform>,
                                   engine::Mut<engine::BoxShadow>, const engine::Interaction*, const engine::Children*>
                         styled,
                     engine::Query<const engine::Interaction&> interactions);

struct ButtonStylePlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::button_style
