#pragma once
// The post-process chain: what a camera's HDR colour goes through, pass after pass, on its way to the
// target's output. A pass is a file of this folder defining its maker, and a line of the chain's list
// (chain.cpp); the chain keeps what each pass owns (pipelines, targets) and frees it with the renderer.
#include "engine/core/result.hpp"
#include "engine/render/renderer.hpp"

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

struct Output;

// An image a pass hands on, readable by the fragment stage (SHADER_READ_ONLY_OPTIMAL).
struct PassImage {
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkExtent2D extent{};
};

// What the composite mixes into the scene: colour = scene x scene_weight + bloom x bloom_weight.
struct BloomResult {
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    float scene_weight = 1.0f;
    float bloom_weight = 0.0f;
};

// What one camera's passes work on, handed from each pass to the next.
struct PostProcessFrame {
    const CameraItem& camera;
    PassImage scene;    // the camera's colour; a pass that rewrites it hands on an image of its own
    BloomResult bloom;  // nothing until the bloom pass fills it
    const Output& out;
};

enum class PassPlace : std::uint8_t {
    Offscreen,  // outside any rendering pass, into targets of its own
    OnOutput,   // inside the output's rendering pass, onto the output (the interface may follow)
};

struct PostProcessPass {
    std::string_view name;  // its step as `Renderer::time_passes` reports it
    PassPlace place = PassPlace::Offscreen;
    std::function<void(Renderer::State&, VkCommandBuffer, PostProcessFrame&)> record;
    // Queues the pipelines a camera drawing onto an output of this format needs, before it records.
    std::function<void(Renderer::State&, VkFormat output_format)> prepare;
    // Frees what the pass owns, once the device is idle.
    std::function<void(Renderer::State&)> destroy;
};

// The passes in the frame's order: those drawing offscreen first, then those drawing onto the output.
struct PostProcessChain {
    std::vector<PostProcessPass> passes;
    std::size_t first_on_output = 0;
    std::span<const PostProcessPass> offscreen() const { return {passes.data(), first_on_output}; }
    std::span<const PostProcessPass> on_output() const {
        return {passes.data() + first_on_output, passes.size() - first_on_output};
    }
};

// Makes every pass of the chain. A chain out of order, or none of whose passes draws onto the output, is an
// error: nothing would show the scene.
Result<PostProcessChain> make_post_process_chain(Renderer::State& s);
void destroy_post_process_chain(Renderer::State& s, PostProcessChain& chain);

}  // namespace engine
