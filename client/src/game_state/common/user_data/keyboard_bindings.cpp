/*
 * Converts the key bindings to and from JSON text. One record lists the fields for both
 * directions, and its key fields go through the parse and encode functions below. Reading takes
 * four short names besides the engine's own, while writing uses the engine's, so a file with "D"
 * comes out with the full name when encoded again.
 */
#include "game_state/common/user_data/keyboard_bindings.hpp"

#include "game_state/common/user_data/keyboard_bindings_json.hpp"

#include <string>

namespace velmorin::game_state::common {
namespace {

// Matches exact case only; other text comes back unchanged for the lookup in `parse_key_code` to
// judge. The result may point into the argument, so it must not outlive that text.
std::string_view full_key_name(std::string_view name) {
    if (name == "D") return "KeyD";
    if (name == "Q") return "KeyQ";
    if (name == "Left") return "ArrowLeft";
    if (name == "Right") return "ArrowRight";
    return name;
}

// Built when a name is first refused, then kept for later errors. The loop relies on the named
// codes running from 0 without gaps.
const std::string& accepted_names() {
    static const std::string list = [] {
        std::string text;
        for (std::uint32_t i = 0; i < engine::named_key_count; ++i) {
            if (!text.empty()) text += ", ";
            text += '`';
            text += engine::key_code_name(static_cast<KeyCode>(i));
            text += '`';
        }
        return text;
    }();
    return list;
}

// The stored form of a key: its name, with the short names taken too.
struct KeyNameForm {
    static bool read(const model::json::Value& value, KeyCode& key, model::json::Error& error) {
        return parse_key_code(value, key, error);
    }
    static void write(model::json::Writer& writer, KeyCode key) { encode_key_code(writer, key); }
};

// Every key is required.
template <class Self> auto bindings_record(Self& bindings) {
    using model::json::field;
    // `Self` is const when encoding and mutable when decoding, so a field added here is both
    // written and read.
    return model::json::record("struct KeyboardBindingsResource",
                               field<KeyNameForm>("next_character", bindings.next_character),
                               field<KeyNameForm>("previous_character", bindings.previous_character),
                               field<KeyNameForm>("next_ability", bindings.next_ability),
                               field<KeyNameForm>("previous_ability", bindings.previous_ability),
                               field("is_loaded", bindings.is_loaded));
}

}  // namespace

// `key` is assigned only on success; a refusal leaves it as it was.
bool parse_key_code(const model::json::Value& value, KeyCode& key, model::json::Error& error) {
    if (value.kind != model::json::Kind::String) return model::json::invalid_type(value, "a key name", error);
    std::string_view name = full_key_name(value.text);
    if (auto found = engine::key_code_from_name(name)) {
        key = *found;
        return true;
    }
    // Reached only if the lookup did not find this name; it gets its own message instead of the
    // list of accepted names.
    if (name == "Unidentified") {
        return model::json::fail(value, "invalid type: unit variant, expected newtype variant", error);
    }
    return model::json::fail(value, "unknown variant `" + std::string(name) + "`, expected one of " + accepted_names(),
                             error);
}

void encode_key_code(model::json::Writer& writer, KeyCode key) { writer.string(engine::key_code_name(key)); }

std::string encode_keyboard_bindings(const KeyboardBindingsResource& bindings) {
    return model::json::encode_text(bindings_record(bindings));
}

engine::Result<KeyboardBindingsResource> decode_keyboard_bindings(std::string_view text) {
    KeyboardBindingsResource bindings;
    if (auto refused = model::json::decode_text_into(text, bindings_record(bindings))) {
        return engine::unexpected(refused->text());
    }
    return bindings;
}

}  // namespace velmorin::game_state::common
