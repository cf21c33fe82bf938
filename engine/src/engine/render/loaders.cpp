/*
 * Turns PNG and SPIR-V bytes into engine assets and hooks both decoders into the asset server. A
 * PNG goes through a header scan and a cost estimate, then through stb under a counted memory cap,
 * and its pixels are copied into an Image. SPIR-V gets a size and magic number check before its
 * words are handed on. The AssetServer resource must exist before the plugin is built.
 */
#include "engine/render/loaders.hpp"

#include <cstring>

#include "engine/asset_server/server.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/decoder_memory.hpp"
#include "engine/render/png.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

Result<Image> decode_png(std::span<const std::byte> bytes, bool linear, std::size_t* decoded_bytes) {
    // Zeroed first, so that every refusal below reports 0 without further care.
    if (decoded_bytes) *decoded_bytes = 0;
    // stb takes the length as an int.
    if (bytes.size() > std::size_t(INT32_MAX)) return unexpected(std::string("image file too large"));
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto scan = scan_png(file);
    if (!scan) return unexpected(scan.error());
    auto too_costly = [](const std::string& needed) {
        return unexpected("decoding the PNG image would hold " + needed + " MiB, more than the " +
                          std::to_string(kMaxImageDecodeBytes >> 20) + " MiB an image may");
    };
    if (std::size_t least = png_decode_bytes(*scan); least > kMaxImageDecodeBytes)
        return too_costly(std::to_string(least >> 20));
    // Declared out here because `data` may point into it until stb has finished.
    std::vector<std::uint8_t> stripped;
    const std::uint8_t* data = file.data();
    std::size_t size = file.size();
    if (scan->empty_idat) {
        stripped = without_empty_idat(file);
        data = stripped.data();
        size = stripped.size();
    }
    const std::size_t image_bytes = std::size_t(scan->width) * scan->height * 4;
    DecoderMemory memory{.cap = kMaxImageDecodeBytes};
    // Counts until the function returns, so the stbi_image_free calls below are still subtracted.
    // `memory` is declared first and so outlives the scope that points at it.
    DecoderMemoryScope counted(memory);
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb leaves some failures without a reason and never clears the last
    // one; cleared here so a refusal never carries an older image's reason.
    stbi__g_failure_reason = nullptr;
    // The final 4 makes stb return RGBA whatever the file stores, which is what image_bytes
    // assumes; `channels` gets the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
    if (!pixels) {
        // Tested before stb's reason, which would not tell that the cap was what stopped it.
        if (memory.refused) return too_costly("more than " + std::to_string(kMaxImageDecodeBytes >> 20));
        const char* reason = stbi_failure_reason();
        return unexpected(std::string("not a PNG image: ") + (reason ? reason : "the decoder gives no reason"));
    }
    // image_bytes comes from the scanned header, so the copy below fits stb's buffer only if both
    // sizes agree.
    if (std::uint32_t(width) != scan->width || std::uint32_t(height) != scan->height) {
        stbi_image_free(pixels);
        return unexpected(std::string("not a PNG image: the decoded size differs from the header"));
    }
    Image image;
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.format = linear ? ImageFormat::Rgba8Unorm : ImageFormat::Rgba8Srgb;
    image.data.resize(image_bytes);
    std::memcpy(image.data.data(), pixels, image.data.size());
    // stb's result and the copy, together, may be the most held at once
    const std::size_t held = std::max(memory.peak, memory.held + image_bytes);
    // Freed after `held` is worked out, since memory.held must still include these pixels. With a
    // peak of 40 MiB and a 16 MiB result, the copy makes 32, so 40 is reported.
    stbi_image_free(pixels);
    if (decoded_bytes) *decoded_bytes = held;
    return image;
}

Result<ShaderSource> decode_spirv(std::span<const std::byte> bytes) {
    constexpr std::uint32_t magic = 0x07230203;
    // 20 bytes is the five-word SPIR-V header.
    if (bytes.size() < 20 || bytes.size() % 4 != 0) return unexpected(std::string("not SPIR-V: bad size"));
    ShaderSource shader;
    shader.words.resize(bytes.size() / 4);
    // Copied rather than cast, as the bytes need not be aligned for 32-bit words.
    std::memcpy(shader.words.data(), bytes.data(), bytes.size());
    if (shader.words[0] != magic) return unexpected(std::string("not SPIR-V: bad magic number"));
    return shader;
}

namespace {
Image transparent_pixel() { return solid_image(1, 1, ImageFormat::Rgba8Srgb, 0, 0, 0, 0); }
}  // namespace

void RenderLoadersPlugin::build(App& app) const {
    AssetServer& server = app.world().resource<AssetServer>();
    server.register_loader<Image>(
        {".png"},
        [](std::span<const std::byte> bytes, LoadContext& context) {
            return decode_png(bytes, context.settings().linear);
        },
        transparent_pixel);
    server.register_loader<ShaderSource>({".spv"}, [](std::span<const std::byte> bytes, LoadContext&) {
        return decode_spirv(bytes);
    });
    // Custom materials registered from now on start loading their shaders at once.
    app.world().init_resource<CustomMaterialsResource>().load_shader = [world = &app.world()](const std::string& path) {
        // Looks the server up at each call through a captured pointer, so the world must outlive
        // this hook.
        return world->resource<AssetServer>().load<ShaderSource>(path);
    };
}

}  // namespace engine
