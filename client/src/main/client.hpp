#pragma once
#include <functional>

#include "engine/app/app.hpp"

namespace velmorin {

// The whole program: logging, command line, the game until it exits. `prepare`
// sees the application after the framework's plugins and before the game's own.
int run_program(int argc, char** argv, const std::function<void(engine::App&)>& prepare = {});

}  // namespace velmorin
