/*
 * Adds the render, font and audio loaders as one plugin, so that callers need not list them.
 */
#include "engine/defaults/file_loaders.hpp"

#include "engine/audio/audio.hpp"
#include "engine/render/loaders.hpp"
#include "engine/text/font_loader.hpp"

namespace engine {

void FileLoadersPlugin::build(App& app) const {
    app.add_plugins(RenderLoadersPlugin{}, FontLoaderPlugin{}, AudioLoaderPlugin{});
}

}  // namespace engine
