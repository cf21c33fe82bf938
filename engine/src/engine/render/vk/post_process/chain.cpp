/*
 * Builds the post-process chain from one macro list and tears it down again. The list is expanded
 * twice, to declare the makers and then to call them, so passes are stored in the order written.
 */
#include "engine/render/vk/post_process/chain.hpp"

#include <algorithm>
#include <string>

// The chain, in the frame's order: a line a pass, naming the maker its own file in this folder defines.
#define VELMORIN_POST_PROCESS_CHAIN(PASS) \
    PASS(bloom_pass)                      \
    PASS(composite_pass)

namespace engine {

#define VELMORIN_DECLARE_PASS(maker) PostProcessPass maker(Renderer::State& s);
VELMORIN_POST_PROCESS_CHAIN(VELMORIN_DECLARE_PASS)
#undef VELMORIN_DECLARE_PASS

Result<PostProcessChain> make_post_process_chain(Renderer::State& s) {
    PostProcessChain chain;
#define VELMORIN_MAKE_PASS(maker) chain.passes.push_back(maker(s));
    VELMORIN_POST_PROCESS_CHAIN(VELMORIN_MAKE_PASS)
#undef VELMORIN_MAKE_PASS
    const auto on_output = [](const PostProcessPass& pass) { return pass.place == PassPlace::OnOutput; };
    const auto first = std::find_if(chain.passes.begin(), chain.passes.end(), on_output);
    // Fails when no pass draws onto the output or an offscreen one follows the first that does.
    // The passes already own device objects by now, so they are destroyed before returning.
    if (first == chain.passes.end() || !std::all_of(first, chain.passes.end(), on_output)) {
        destroy_post_process_chain(s, chain);
        return unexpected(std::string("the post-process chain must end with the passes drawing onto the output"));
    }
    chain.first_on_output = static_cast<std::size_t>(first - chain.passes.begin());
    return chain;
}

void destroy_post_process_chain(Renderer::State& s, PostProcessChain& chain) {
    for (PostProcessPass& pass : chain.passes)
        if (pass.destroy) pass.destroy(s);
    // Emptying the chain makes a second call do nothing.
    chain = PostProcessChain{};
}

}  // namespace engine
