#pragma once
// Every file loader of the engine at once: images and shaders, fonts, sounds
// (models come with `GltfPlugin`). Add after `AssetPlugin` and `AudioPlugin`.
#include "engine/app/app.hpp"

namespace engine {

struct FileLoadersPlugin {
    void build(App& app) const;
};

}  // namespace engine
