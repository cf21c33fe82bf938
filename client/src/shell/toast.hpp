#pragma once

// Short notices near the bottom of the window, in every state: one at a time,
// fading in, staying and fading out over three seconds.

#include "engine/app/app.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/assets_resource.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velmorin::toast {

inline constexpr std::uint8_t cost_toast_kind = 1;  // the coin icon follows the text

struct ToastEvent {
    std::string text;       // English; the key of the localized text
    std::uint8_t kind = 0;  // `cost_toast_kind` or a plain notice
};

// On the root of a toast.
struct Toast {
    float time = 0.0f;  // seconds since it appeared
};

inline constexpr float toast_lifetime_secs = 3.0f;
inline constexpr char toast_root_name[] = "Toast";

// 0 to 1: in over 0.15 s, out over the last 0.6 s.
float toast_visibility(float age_secs);

void spawn_toasts(engine::Commands commands, engine::MessageReader<ToastEvent> events,
                  engine::Query<engine::Entity, engine::With<Toast>> toasts,
                  std::optional<engine::Res<game_state::common::AssetsResource>> assets);

void animate_toasts(engine::Commands commands, engine::Res<engine::Time> time,
                    engine::Query<engine::Entity, engine::Mut<Toast>, const engine::Children&> roots,
                    engine::Query<engine::Mut<engine::BackgroundColor>, engine::Mut<engine::BorderColor>,
                                  const engine::Children&, engine::Without<Toast>>
                        panels,
                    engine::Query<engine::Mut<engine::Text>> texts, engine::Query<engine::Mut<engine::UiImage>> images);

struct ToastPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::toast
