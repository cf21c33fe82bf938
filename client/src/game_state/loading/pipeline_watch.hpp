#pragma once
// Every pipeline is meant to be built while the loading screen is up: from the
// first `Home` on, the renderer counts those built late and each is logged.
#include <cstddef>
#include <optional>

#include "engine/ecs/ecs.hpp"
#include "engine/render/render_plugin.hpp"

namespace velmorin::game_state::loading {

struct PipelineWatchResource {
    bool marked = false;
    std::size_t reported = 0;
};

// Log lines the start measurement and the tests look for.
inline constexpr std::string_view late_pipeline_line = "Pipeline built after loading: ";
inline constexpr std::string_view late_pipeline_count_line = "Pipelines built after loading: ";

void mark_pipelines_at_home(engine::ResMut<PipelineWatchResource> watch,
                            std::optional<engine::Res<engine::RenderContext>> render);

void report_late_pipelines(engine::ResMut<PipelineWatchResource> watch,
                           std::optional<engine::Res<engine::RenderContext>> render);

}  // namespace velmorin::game_state::loading
