#pragma once
// The battle interface's frame: the empty areas its features fill, built on
// entering the match, and the pointer let through its layout nodes.
#include "engine/app/app.hpp"

namespace velmorin::game_state::playing::ui {

void register_frame(engine::App& app);

}  // namespace velmorin::game_state::playing::ui
