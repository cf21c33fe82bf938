// Game code includes the render plugin; the Vulkan headers must stay behind the implementation.
#include "engine/render/custom_material.hpp"
#include "engine/render/render_plugin.hpp"

#ifdef VK_VERSION_1_0
#error "engine/render/render_plugin.hpp pulls in vulkan.h"
#endif
