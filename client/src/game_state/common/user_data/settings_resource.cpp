/*
 * Provides the default settings, their JSON form and the conversion of volumes to decibels.
 * Reading starts from a copy of the given defaults, overlays the keys present in the text, then
 * brings both volumes into 0 to 1 before returning them. The decibel functions do not cap volumes
 * above 1 themselves.
 */
#include "game_state/common/user_data/settings_resource.hpp"

#include "game_state/common/user_data/settings_json.hpp"
#include "util/preferred_languages.hpp"

#include "model/json.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmorin::game_state::common {
namespace {

// Indexed by the value of `Language` when writing and cast back to it when reading, so the order
// must match the enum.
constexpr std::array<std::string_view, 2> language_names = {"English", "French"};

float normalized_volume(float volume) {
    // Tested first because a clamp lets NaN through. Infinities, the negative one included, become
    // full volume rather than the nearest bound.
    if (!std::isfinite(volume)) return 1.0f;
    return std::clamp(volume, 0.0f, 1.0f);
}

bool is_french_name(std::string_view name) {
    // Without a separator `cut` is npos and the whole name is kept: "FR" and "fr_CA" count as
    // French, "fra" does not.
    std::size_t cut = name.find_first_of("-.@_");
    std::string_view primary = name.substr(0, cut);
    return primary.size() == 2 && (primary[0] == 'f' || primary[0] == 'F') && (primary[1] == 'r' || primary[1] == 'R');
}

// Every key may be left out: it then keeps the value it had before the file was read.
template <class Self> auto settings_record(Self& settings) {
    return model::json::record("struct SettingsResource",
                               model::json::optional_field("music_volume", settings.music_volume),
                               model::json::optional_field("effects_volume", settings.effects_volume),
                               model::json::optional_field("language", settings.language));
}

}  // namespace

void encode(model::json::Writer& writer, Language language) {
    writer.string(language_names[static_cast<std::size_t>(language)]);
}

bool decode(const model::json::Value& value, Language& language, model::json::Error& error) {
    std::size_t index = 0;
    if (!model::json::decode_unit_enum(value, language_names, index, error)) return false;
    language = static_cast<Language>(index);
    return true;
}

Language language_from_preferred(const std::vector<std::string>& preferred_languages) {
    if (preferred_languages.empty()) return Language::English;
    // Only the first preference counts: "de" followed by "fr" gives English.
    return is_french_name(preferred_languages.front()) ? Language::French : Language::English;
}

SettingsResource default_settings() {
    return SettingsResource{1.0f, 1.0f, language_from_preferred(util::preferred_ui_languages())};
}

std::string encode_settings(const SettingsResource& settings) {
    return model::json::encode_text(settings_record(settings));
}

engine::Result<SettingsResource> decode_settings(std::string_view text, const SettingsResource& defaults) {
    SettingsResource settings = defaults;
    if (auto refused = model::json::decode_text_into(text, settings_record(settings))) {
        return engine::unexpected(refused->text());
    }
    settings.music_volume = normalized_volume(settings.music_volume);
    settings.effects_volume = normalized_volume(settings.effects_volume);
    return settings;
}

float decibels(float volume) {
    // Written as a negation so that NaN lands on the floor too, with 0 and negative volumes.
    if (!(volume > 0.0f)) return -60.0f;
    // A volume of 1 gives 0 dB, 0.1 gives -20 dB, and those below 0.001 are held at -60 dB.
    return std::max(20.0f * std::log10(volume), -60.0f);
}

ChannelVolumes channel_volumes(const SettingsResource& settings) {
    ChannelVolumes volumes;
    float effects = settings.effects_volume;
    float music = settings.music_volume;
    volumes.main_db = decibels(effects);
    // The boosts come after the floor: only a volume of 0 is silent.
    volumes.walk_db = effects > 0.0f ? decibels(effects) + 2.0f : -60.0f;
    // A volume of 0.0001 is floored at -60 dB, then raised to -59.95, while 0 stays at -60.
    volumes.music_db = music > 0.0f ? decibels(music) + 0.05f : -60.0f;
    return volumes;
}

}  // namespace velmorin::game_state::common
