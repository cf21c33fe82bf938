/*
 * Logs the pipelines the renderer builds after its mark: one function sets that mark a single
 * time, the other then logs the names added since it last ran.
 */
#include "game_state/loading/pipeline_watch.hpp"

#include "engine/log/log.hpp"
#include "game_state/loading/plugin.hpp"

namespace velmorin::game_state::loading {

void mark_pipelines_at_home(engine::ResMut<PipelineWatchResource> watch,
                            std::optional<engine::Res<engine::RenderContext>> render) {
    // Without a renderer `marked` stays false, so a later call tries again.
    if (watch.read().marked || !render || !(*render)->renderer) return;
    (*render)->renderer->mark_pipelines();
    watch->marked = true;
    watch->reported = 0;
    engine::log::debug(log_target, "{}0", late_pipeline_count_line);
}

void report_late_pipelines(engine::ResMut<PipelineWatchResource> watch,
                           std::optional<engine::Res<engine::RenderContext>> render) {
    if (!watch.read().marked || !render || !(*render)->renderer) return;
    const std::vector<std::string> late = (*render)->renderer->pipelines_since_mark();
    if (late.size() == watch.read().reported) return;
    // `reported` is also the index of the first unlogged name: with 2 reported and 5 late, entries
    // 2 to 4 are logged.
    for (std::size_t i = watch.read().reported; i < late.size(); ++i)
        engine::log::debug(log_target, "{}{}", late_pipeline_line, late[i]);
    watch->reported = late.size();
    engine::log::debug(log_target, "{}{}", late_pipeline_count_line, late.size());
}

}  // namespace velmorin::game_state::loading
