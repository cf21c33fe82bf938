#pragma once

#include "engine/core/result.hpp"
#include "game_state/common/localization/language.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velmorin::game_state::common {

// The player's settings, kept in the user data file "Settings".
struct SettingsResource {
    float music_volume = 1.0f;    // linear gain, 0 to 1
    float effects_volume = 1.0f;  // linear gain, 0 to 1
    Language language = Language::English;

    bool operator==(const SettingsResource&) const = default;
};

inline constexpr std::string_view settings_key = "Settings";

// French when the first name's primary subtag is "fr" in any letter case.
Language language_from_preferred(const std::vector<std::string>& preferred_languages);

// Full volumes and the language of the user's preferred interface language.
SettingsResource default_settings();

// The compact JSON form: {"music_volume":1.0,"effects_volume":0.7,"language":"French"}.
std::string encode_settings(const SettingsResource& settings);

// Reads a whole "Settings" file; keys it lacks come from `defaults`. Volumes are
// normalised into 0 to 1 (1 when not finite). The error is the reader's text.
engine::Result<SettingsResource> decode_settings(std::string_view text, const SettingsResource& defaults);

// A volume factor in decibels for the audio channels: -60 (silence) at or
// below 0, else 20 log10(v), never below -60.
float decibels(float volume);

struct ChannelVolumes {
    float main_db = 0.0f;   // the click and other interface sounds
    float walk_db = 0.0f;   // footsteps in battle
    float music_db = 0.0f;  // the music channel
};

ChannelVolumes channel_volumes(const SettingsResource& settings);

}  // namespace velmorin::game_state::common
