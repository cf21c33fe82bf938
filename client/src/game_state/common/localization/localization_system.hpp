#pragma once

// Keeps every text node that carries a `LocalizedText` in the current language.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/user_data/settings_resource.hpp"

#include <string>

namespace velmorin::game_state::common {

// How the system reads and writes a text component; specialise for the
// interface's text type:
//   static const std::string& get(const T&);
//   static void set(T&, std::string);
template <class T>
struct TextAccess;

// Rewrites a node's text when its `LocalizedText` was added or changed, or when
// the settings changed; writes only a different text, so that unchanged nodes
// are not marked changed.
template <class TextT>
void update_localized_text(engine::Res<SettingsResource> settings,
                           engine::Query<engine::Mut<TextT>, engine::Ref<LocalizedText>> texts) {
    const bool every_text = settings.is_changed();
    for (auto [text, localized] : texts) {
        if (!every_text && !localized.is_changed()) continue;
        std::string rendered = render_localized_text(*localized, settings->language);
        if (TextAccess<TextT>::get(text.read()) != rendered) TextAccess<TextT>::set(*text, std::move(rendered));
    }
}

template <class TextT>
struct LocalizationPluginFor {
    void build(engine::App& app) const {
        app.add_systems(engine::Update, engine::system<update_localized_text<TextT>>());
    }
};

}  // namespace velmorin::game_state::common
