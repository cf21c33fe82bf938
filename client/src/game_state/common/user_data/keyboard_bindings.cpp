#include "game_state/common/user_data/keyboard_bindings.hpp"

#include "game_state/common/user_data/keyboard_bindings_json.hpp"
#include "game_state/common/user_data/user_data_json.hpp"

#include <string>

namespace velmorin::game_state::common {
namespace {

std::string_view full_key_name(std::string_view name) {
    if (name == "D") return "KeyD";
    if (name == "Q") return "KeyQ";
    if (name == "Left") return "ArrowLeft";
    if (name == "Right") return "ArrowRight";
    return name;
}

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

// A key code field, read through `parse_key_code`.
struct KeyField {
    KeyCode key = KeyCode::Escape;
};

bool decode(const model::json::Value& value, KeyField& field, model::json::Error& error) {
    return parse_key_code(value, field.key, error);
}

}  // namespace

bool parse_key_code(const model::json::Value& value, KeyCode& key, model::json::Error& error) {
    if (value.kind != model::json::Kind::String) return model::json::invalid_type(value, "a key name", error);
    std::string_view name = full_key_name(value.text);
    if (auto found = engine::key_code_from_name(name)) {
        key = *found;
        return true;
    }
    if (name == "Unidentified") {
        return model::json::fail(value, "invalid type: unit variant, expected newtype variant", error);
    }
    return model::json::fail(value, "unknown variant `" + std::string(name) + "`, expected one of " + accepted_names(),
                             error);
}

void encode_key_code(model::json::Writer& writer, KeyCode key) { writer.string(engine::key_code_name(key)); }

bool decode(const model::json::Value& value, KeyboardBindingsResource& bindings, model::json::Error& error) {
    KeyField next_character, previous_character, next_ability, previous_ability;
    bool is_loaded = false;
    const model::json::FieldReader fields[] = {
        model::json::field("next_character", next_character),
        model::json::field("previous_character", previous_character),
        model::json::field("next_ability", next_ability),
        model::json::field("previous_ability", previous_ability),
        model::json::field("is_loaded", is_loaded),
    };
    if (!model::json::decode_record(value, "struct KeyboardBindingsResource", fields, error)) return false;
    bindings = {next_character.key, previous_character.key, next_ability.key, previous_ability.key, is_loaded};
    return true;
}

void encode(model::json::Writer& writer, const KeyboardBindingsResource& bindings) {
    writer.begin_object();
    writer.key("next_character");
    encode_key_code(writer, bindings.next_character);
    writer.key("previous_character");
    encode_key_code(writer, bindings.previous_character);
    writer.key("next_ability");
    encode_key_code(writer, bindings.next_ability);
    writer.key("previous_ability");
    encode_key_code(writer, bindings.previous_ability);
    serialize_is_loaded(writer, bindings.is_loaded);
    writer.end_object();
}

std::string encode_keyboard_bindings(const KeyboardBindingsResource& bindings) {
    std::string out;
    out.reserve(128);
    model::json::Writer writer(out);
    encode(writer, bindings);
    return out;
}

engine::Result<KeyboardBindingsResource> decode_keyboard_bindings(std::string_view text) {
    auto decoded = model::json::decode_text<KeyboardBindingsResource>(text);
    if (!decoded) return engine::unexpected(decoded.error().text());
    return decoded.value();
}

}  // namespace velmorin::game_state::common
