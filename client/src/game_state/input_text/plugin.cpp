/*
 * Runs a modal prompt for one line of text. On entry to `GameState::InputText` it builds the
 * screen from `InputTextResource` and turns text input on. Each update then feeds key events into
 * the text node marked `InputText`, which is the only store of the typed value. Enter or the Ok
 * button ends in `submit`, which sends an `InputTextEvent`, asks for the return state and clears
 * the request. The request must be filled before the state is entered, because the prompt is read
 * once, while the screen is built.
 */
#include "game_state/input_text/plugin.hpp"

#include "engine/render/camera.hpp"
#include "game_state/common/clipped_line.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/state_systems.hpp"

#include <utility>

namespace velmorin::game_state::input_text {

namespace {

constexpr engine::Color screen_shade = engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.95f);
constexpr engine::Color ok_color = engine::Color::srgb(0.25f, 0.85f, 0.25f, 1.0f);

// UTF-8 continuation bytes have the form 10xxxxxx, so the mask 0xC0 leaves 0x80 for them and
// something else for ASCII and lead bytes.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// Pops bytes from the end up to and including the first one that is not a continuation byte. For
// "é", stored as C3 A9, A9 goes and the loop continues, then C3 goes and it stops. Popping a
// single byte would leave broken UTF-8 behind. An empty string is left as it is.
void pop_last_scalar(std::string& text) {
    while (!text.empty()) {
        const char last = text.back();
        text.pop_back();
        if (!is_continuation_byte(last)) return;
    }
}

// The return state must be read before the request is reset, since the reset wipes it together
// with the prompt and the length limit. Without a return state the text is still sent, but no
// change of state is asked for.
void submit(const std::string& text, engine::MessageWriter<common::InputTextEvent>& submitted,
            common::InputTextResource& request, engine::NextState<GameState>& next_state) {
    submitted.write(common::InputTextEvent{text});
    if (request.return_state) next_state.set(*request.return_state);
    request = common::InputTextResource{};
}

}  // namespace

KeyOutcome apply_key_to_text(std::string& text, const engine::KeyboardInput& key,
                             std::optional<std::uint64_t> max_length) {
    // A key press and its release are separate events; counting both would enter each character
    // twice.
    if (key.state == engine::ButtonState::Released) return KeyOutcome::Ignored;
    // Enter and Backspace are settled before `key.text` is looked at, so any text those keys carry
    // is never appended.
    switch (key.logical_key.kind) {
        case engine::LogicalKey::Kind::Enter: return KeyOutcome::Submit;
        case engine::LogicalKey::Kind::Backspace:
            // Reported as ignored so that the caller does not write an unchanged text back to the
            // node.
            if (text.empty()) return KeyOutcome::Ignored;
            pop_last_scalar(text);
            return KeyOutcome::Edited;
        default: break;
    }
    if (key.text.empty()) return KeyOutcome::Ignored;
    // The limit counts UTF-8 bytes, not characters. With 9 bytes typed and a limit of 10, "a"
    // fits, but "é" would make 11 and is dropped whole, so a character is never cut. No limit
    // means any length is taken.
    if (max_length && text.size() + key.text.size() > *max_length) return KeyOutcome::Ignored;
    text += key.text;
    return KeyOutcome::Edited;
}

void setup_squad_edition(engine::Commands commands) { commands.spawn(engine::camera_2d()); }

void build_input_text(engine::Commands commands, engine::Res<common::InputTextResource> request,
                      std::optional<engine::Res<common::AssetsResource>> assets) {
    const engine::Handle<engine::FontSource>& font = common::menu_font(assets);

    engine::Node root{.width = engine::percent(100.0f),
                      .height = engine::percent(100.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::Center};

    engine::Node panel{.width = engine::px(200.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .padding = engine::UiRect::all(engine::px(10.0f)),
                       .flex_direction = engine::FlexDirection::Column};

    engine::Node prompt_row{.align_items = engine::AlignItems::Center,
                            .justify_content = engine::JustifyContent::Center,
                            .margin = {.left = engine::px(0.0f), .right = engine::px(0.0f), .top = engine::px(0.0f),
                                       .bottom = engine::px(20.0f)}};

    engine::Node field{.width = engine::percent(100.0f),
                       .height = engine::px(20.0f),
                       .align_items = engine::AlignItems::Center,
                       .justify_content = engine::JustifyContent::Center,
                       .margin = {.left = engine::px(0.0f), .right = engine::px(0.0f), .top = engine::px(0.0f),
                                  .bottom = engine::px(20.0f)}};
    field = common::clipped_line_box(field, common::KeptEnd::End);

    engine::Node ok = common::menu_centred_box(engine::px(50.0f), engine::px(30.0f));

    commands.spawn(root, engine::BackgroundColor{screen_shade}, engine::GlobalZIndex{100}, InputTextContainer{})
        .with_children([&](engine::ChildSpawner& screen) {
            screen.spawn(panel, engine::BackgroundColor{common::menu_button_rest_color})
                .with_children([&](engine::ChildSpawner& box) {
                    // The prompt is optional; without one the row is not spawned at all, so its
                    // bottom margin takes no room either.
                    if (request->prompt) {
                        box.spawn(prompt_row).with_children([&](engine::ChildSpawner& row) {
                            row.spawn(common::menu_localized_text(*request->prompt, 14.0f, font));
                        });
                    }
                    box.spawn(field, engine::BackgroundColor{engine::Color::black()})
                        .with_children([&](engine::ChildSpawner& inner) {
                            // Starts empty on each build, so a text typed on an earlier visit does
                            // not come back.
                            inner.spawn(common::clipped_line(), common::one_line(common::menu_text("", 14.0f, font)),
                                        InputText{});
                        });
                    box.spawn(ok, engine::Button{}, engine::Interaction::None, engine::BackgroundColor{ok_color},
                              InputTextBtn{})
                        .with_children([&](engine::ChildSpawner& button) {
                            // Presses are read from the button's own `Interaction`, so the label
                            // on top of it lets the pointer through.
                            button.spawn(engine::Node{}, common::menu_text("Ok", 14.0f, font),
                                         engine::FocusPolicy::Pass);
                        });
                });
        });
}

void handle_input_text_interaction(
    engine::Commands commands, engine::MessageReader<engine::KeyboardInput> keys,
    engine::Query<const engine::Interaction&, engine::With<InputTextBtn>, engine::Changed<engine::Interaction>> ok,
    engine::Query<engine::Entity, engine::Mut<engine::Text>, engine::With<InputText>,
                  engine::Without<InputTextSubmitted>>
        fields,
    engine::MessageWriter<common::InputTextEvent> submitted, engine::ResMut<common::InputTextResource> request,
    engine::ResMut<engine::NextState<GameState>> next_state) {
    // One submission a screen: Enter and Ok in one frame, or keys after Enter, would make a second squad or hero.
    bool done = false;
    // The marker takes the field out of the `fields` query on later runs, while `done` blocks
    // further submissions for the rest of this one. Both are needed, as the state may not have
    // changed by the next key.
    const auto submit_once = [&](engine::Entity field, const std::string& text) {
        submit(text, submitted, *request, *next_state);
        commands.entity(field).insert(InputTextSubmitted{});
        done = true;
    };
    for (const engine::KeyboardInput& key : keys.read()) {
        if (done) break;
        for (auto [field, text] : fields) {
            // Edits a copy taken through `read()`, so the text component is only written, and
            // marked as changed, when the outcome is `Edited`. Several keys in one frame still add
            // up, because each one starts from the text the previous one stored.
            std::string typed = text.read().text;
            switch (apply_key_to_text(typed, key, request.read().max_length)) {
                case KeyOutcome::Ignored: break;
                case KeyOutcome::Edited: text->text = std::move(typed); break;
                case KeyOutcome::Submit: submit_once(field, typed); break;
            }
        }
    }
    // Handled after the keys, so a press on Ok submits what was typed in the same frame too.
    for (auto [interaction] : ok) {
        if (done || interaction != engine::Interaction::Pressed) continue;
        for (auto [field, text] : fields) submit_once(field, text.read().text);
    }
}

void enable_text_input(engine::Commands commands) { commands.insert_resource(engine::TextInputEnabled{true}); }
void disable_text_input(engine::Commands commands) { commands.insert_resource(engine::TextInputEnabled{false}); }

// The handler is limited to the `InputText` state, and text input is switched on and off by the
// matching enter and exit systems; a new way into or out of the screen must go through this state
// to keep them paired.
void InputTextPlugin::build(engine::App& app) const {
    app.init_resource<common::InputTextResource>();
    app.add_message<common::InputTextEvent>();
    app.add_systems(engine::OnEnter{GameState::InputText},
                    engine::systems(engine::system<setup_squad_edition>(), engine::system<build_input_text>(),
                                    engine::system<enable_text_input>()));
    app.add_systems(engine::Update, engine::system<handle_input_text_interaction>().run_if(
                                        engine::in_state(GameState::InputText)));
    app.add_systems(engine::OnExit{GameState::InputText},
                    engine::systems(engine::system<remove_state>(), engine::system<disable_text_input>()));
}

}  // namespace velmorin::game_state::input_text
