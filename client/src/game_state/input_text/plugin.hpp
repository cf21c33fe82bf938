#pragma once

// The full-screen prompt for one line of text: the name of a new squad or
// hero. It hands the text back and never interprets it.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/input_text.hpp"
#include "game_state/game_state.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velmorin::game_state::input_text {

struct InputTextContainer {};
// The text node of the field; its text is the typed value.
struct InputText {};
struct InputTextBtn {};
// On the text node once a text was submitted: the screen is on its way out and takes no more input.
struct InputTextSubmitted {};

enum class KeyOutcome : std::uint8_t { Ignored, Edited, Submit };

// One key of the field: Enter submits, Backspace drops the last Unicode scalar,
// other keys append their whole text or nothing when it would pass `max_length` bytes.
KeyOutcome apply_key_to_text(std::string& text, const engine::KeyboardInput& key,
                             std::optional<std::uint64_t> max_length);

void setup_squad_edition(engine::Commands commands);

void build_input_text(engine::Commands commands, engine::Res<common::InputTextResource> request,
                      std::optional<engine::Res<common::AssetsResource>> assets);

void handle_input_text_interaction(
    engine::Commands commands, engine::MessageReader<engine::KeyboardInput> keys,
    engine::Query<const engine::Interaction&, engine::With<InputTextBtn>, engine::Changed<engine::Interaction>> ok,
    engine::Query<engine::Entity, engine::Mut<engine::Text>, engine::With<InputText>,
                  engine::Without<InputTextSubmitted>>
        fields,
    engine::MessageWriter<common::InputTextEvent> submitted, engine::ResMut<common::InputTextResource> request,
    engine::ResMut<engine::NextState<GameState>> next_state);

// Keys give text only while the screen is up.
void enable_text_input(engine::Commands commands);
void disable_text_input(engine::Commands commands);

struct InputTextPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::input_text
