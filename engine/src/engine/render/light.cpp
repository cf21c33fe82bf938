/*
 * Splits a view distance into shadow cascades whose far bounds grow by a constant ratio.
 */
#include "engine/render/light.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

CascadeShadowConfig build_cascade_config(std::uint32_t num_cascades, float minimum_distance, float maximum_distance,
                                         float first_cascade_far_bound, float overlap_proportion) {
    CascadeShadowConfig config;
    config.num_cascades = std::clamp<std::uint32_t>(num_cascades, 1, max_cascades);
    config.minimum_distance = minimum_distance;
    config.overlap_proportion = overlap_proportion;
    // Returns early because the exponent below would divide by zero.
    if (config.num_cascades == 1) {
        config.far_bounds[0] = maximum_distance;
        return config;
    }
    // For 4 cascades from 10 to 150 the ratio is 15^(1/3), about 2.47: bounds 10, 24.7, 60.8, 150.
    const float ratio = std::pow(maximum_distance / first_cascade_far_bound, 1.0f / float(config.num_cascades - 1));
    float bound = first_cascade_far_bound;
    for (std::uint32_t i = 0; i < config.num_cascades; ++i, bound *= ratio) config.far_bounds[i] = bound;
    // Set exactly, since repeated multiplication rounds.
    config.far_bounds[config.num_cascades - 1] = maximum_distance;
    return config;
}

}  // namespace engine
