// Bytes out of the file: images through stb, accessors through their views,
// every offset, count and stride checked against the buffers they read, and
// every element charged to the model's budget before it is allocated.
#include "engine/gltf/read.hpp"

// stb compiled here, static and for PNG alone, the one kind the game's models
// embed: the rest of stb's decoders stay out of reach of model files, the
// failure reason is ours to clear, and what it allocates is counted and capped.
#include "engine/render/decoder_memory.hpp"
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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "engine/render/png.hpp"

namespace engine::gltf::detail {
namespace {

// ---- Accessors

struct AccessorView {
    const std::uint8_t* data = nullptr;  // null: no buffer view, every element is zero
    // Elements, not components: a VEC3 accessor of 10 positions has a count of 10 and 30
    // components.
    std::size_t count = 0;
    // Bytes from the start of one element to the start of the next. view_accessor keeps it at
    // least one element wide, so neighbours never overlap.
    std::size_t stride = 0;
    int component_type = 0;
    int components = 0;
    bool normalized = false;
};

// Bytes in one component. Zero marks a type we do not read, such as a double, and view_accessor
// turns it into an error before it can become a zero-sized element.
std::size_t component_size(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Components in one element, zero for an unknown type. Only the number survives: MAT2 and VEC4
// both give 4, and the callers compare nothing else about the shape.
int components_of(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT2: return 4;
        case TINYGLTF_TYPE_MAT3: return 9;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

// 1,048,576 elements. For the widest element read here, a 64-byte matrix, that still bounds the
// zeros at 64 MiB, before the budget has its say.
constexpr std::size_t max_unbacked_elements = std::size_t(1) << 20;

// Resolves accessor, buffer view and buffer in turn, each index checked before it is used. On
// success every element below `count` lies inside the buffer view, which is what lets read_float
// and read_uints dereference without checks of their own. The view borrows the model's bytes, so
// it must not outlive the model or a change to its buffers.
Result<AccessorView> view_accessor(const tinygltf::Model& m, int index, int expected_components,
                                   const std::string& what) {
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size())
        return unexpected(fmt::format("{}: accessor {} does not exist", what, index));
    const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
    AccessorView view;
    view.count = a.count;
    view.component_type = a.componentType;
    view.components = components_of(a.type);
    view.normalized = a.normalized;
    const std::size_t csize = component_size(a.componentType);
    if (csize == 0 || view.components == 0)
        return unexpected(fmt::format("{}: accessor {} has an unknown component or element type", what, index));
    if (view.components != expected_components)
        return unexpected(fmt::format("{}: accessor {} has {} components per element, {} expected", what, index,
                                      view.components, expected_components));
    // Checked before the missing buffer view is accepted: a sparse accessor may have no view of
    // its own and would otherwise pass as plain zeros, its substituted values lost.
    if (a.sparse.isSparse) return unexpected(fmt::format("{}: accessor {} is sparse, which is not supported", what, index));
    const std::size_t element = csize * static_cast<std::size_t>(view.components);
    if (a.bufferView < 0) {
        // All zeros and backed by nothing, so the count alone sizes the
        // allocation: bounded, or a few bytes of JSON could ask for terabytes.
        if (view.count > max_unbacked_elements)
            return unexpected(fmt::format("{}: accessor {} asks for {} elements without a buffer view", what, index, view.count));
        view.stride = element;
        return view;
    }
    if (static_cast<std::size_t>(a.bufferView) >= m.bufferViews.size())
        return unexpected(fmt::format("{}: accessor {} names buffer view {}, which does not exist", what, index, a.bufferView));
    const tinygltf::BufferView& bv = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= m.buffers.size())
        return unexpected(fmt::format("{}: buffer view {} names buffer {}, which does not exist", what, a.bufferView, bv.buffer));
    const std::vector<unsigned char>& data = m.buffers[static_cast<std::size_t>(bv.buffer)].data;
    // Written as a subtraction because offset plus length could wrap around and look small. The
    // first comparison keeps the subtraction itself from going below zero.
    if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset)
        return unexpected(fmt::format("{}: buffer view {} lies outside its buffer", what, a.bufferView));
    // A byteStride of zero means tightly packed, so three floats advance by 12 bytes.
    view.stride = bv.byteStride ? bv.byteStride : element;
    // Besides refusing overlapping elements, this leaves the stride above zero, since an element
    // has at least one byte; the division below relies on that.
    if (view.stride < element)
        return unexpected(fmt::format("{}: buffer view {} has a stride smaller than its elements", what, a.bufferView));
    // An empty accessor skips the check, as `count - 1` would wrap to the largest size_t.
    if (view.count > 0) {
        // Checked without overflow: offset + stride * (count - 1) + element <= byteLength.
        const std::size_t length = bv.byteLength;
        // With a length of 100, an offset of 4, elements of 12 bytes and a stride of 16, (100 - 4
        // - 12) / 16 gives 5, so up to 6 elements fit: the last starts at 84 and ends at 96. The
        // last element needs only its own bytes, not a whole stride.
        if (a.byteOffset > length || element > length - a.byteOffset ||
            (view.count - 1) > (length - a.byteOffset - element) / view.stride)
            return unexpected(fmt::format("{}: accessor {} reads past the end of buffer view {}", what, index, a.bufferView));
    }
    view.data = data.data() + bv.byteOffset + a.byteOffset;
    return view;
}

// One component as a float. `element` and `component` are not checked here: they must be below the
// counts view_accessor approved. Multi-byte values go through memcpy because the file's offsets
// and strides promise no alignment.
float read_float(const AccessorView& v, std::size_t element, int component) {
    if (!v.data) return 0.0f;
    const std::uint8_t* p = v.data + element * v.stride + static_cast<std::size_t>(component) * component_size(v.component_type);
    switch (v.component_type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return v.normalized ? float(*p) / 255.0f : float(*p);
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const float c = float(static_cast<std::int8_t>(*p));
            // Signed bytes reach -128, and -128 / 127 is about -1.008, so the clamp brings the
            // lowest value back to -1.
            return v.normalized ? std::max(c / 127.0f, -1.0f) : c;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            return v.normalized ? float(s) / 65535.0f : float(s);
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            std::int16_t s;
            std::memcpy(&s, p, 2);
            // Same clamp as for bytes: -32768 / 32767 falls just below -1.
            return v.normalized ? std::max(float(s) / 32767.0f, -1.0f) : float(s);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t u;
            std::memcpy(&u, p, 4);
            // 32-bit integers ignore `normalized`, and above 2^24 a float can no longer hold each
            // of them exactly. read_uints does its own reading for that reason.
            return float(u);
        }
        case TINYGLTF_COMPONENT_TYPE_INT: {
            std::int32_t i;
            std::memcpy(&i, p, 4);
            return float(i);
        }
        default: return 0.0f;
    }
}

}  // namespace

// Keeps `used` at or below `limit`, so the subtraction cannot wrap. Dividing instead of
// multiplying avoids overflow: with 100 bytes left and elements of 12, 100 / 12 is 8, so 8
// elements pass and 9 are refused. A refusal leaves `used` as it was, but `reads` counts the
// attempt either way.
Result<void> Budget::charge(std::size_t count, std::size_t element_size, const std::string& what) {
    ++reads;
    const std::size_t left = limit - used;
    if (element_size != 0 && count > left / element_size)
        return unexpected(fmt::format("{}: decoding it would pass the model's limit of {} MiB", what, limit >> 20));
    used += count * element_size;
    return {};
}

namespace {
// stb leaves some failures without a reason, and never clears the last one.
const char* reason_of(const char* reason) { return reason ? reason : "the decoder gives no reason"; }

// The kind of an image that is not PNG, read from its first bytes, for the
// refusal to name.
std::string_view image_kind(std::span<const std::uint8_t> file) {
    // The size test comes first, so a file shorter than the signature is simply no match and is
    // not read past its end.
    auto starts = [&](std::initializer_list<std::uint8_t> prefix, std::size_t at = 0) {
        return file.size() >= at + prefix.size() && std::equal(prefix.begin(), prefix.end(), file.begin() + std::ptrdiff_t(at));
    };
    if (starts({0xFF, 0xD8, 0xFF})) return "a JPEG image";
    if (starts({'G', 'I', 'F', '8'})) return "a GIF image";
    if (starts({'B', 'M'})) return "a BMP image";
    // RIFF is a container shared by other formats, so the form name at byte 8 has to match too.
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return "a WebP image";
    if (starts({0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB})) return "a KTX2 texture";
    if (starts({'D', 'D', 'S', ' '})) return "a DDS texture";
    if (starts({'I', 'I', 0x2A, 0x00}) || starts({'M', 'M', 0x00, 0x2A})) return "a TIFF image";
    if (starts({'8', 'B', 'P', 'S'})) return "a PSD image";
    // The first four bytes hold the box's size and vary, so the signature is looked for at byte 4.
    if (starts({'f', 't', 'y', 'p'}, 4)) return "an AVIF or HEIF image";
    return "not a PNG image (its first bytes name no kind we know)";
}

}  // namespace

// Images arrive as bytes (a data URI or a GLB buffer view); always RGBA8.
// Each is charged what its decoding really holds at once: what the header
// shows first, then stb's own allocations, counted and capped by the budget.
bool decode_image(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                  const unsigned char* bytes, int size, void* user) {
    // `user` must point to an ImageContext whose model and budget are still alive; nothing here
    // can check it.
    const ImageContext& context = *static_cast<const ImageContext*>(user);
    // Appends to `err` instead of replacing it, so messages already gathered there stay. The
    // returned false is the callback's own failure result.
    auto refuse = [&](const std::string& reason) {
        if (err) *err += fmt::format("image {} {}\n", index, reason);
        return false;
    };
    // Has to come before anything reads `bytes`, which for such an image points into that buffer.
    // An image from a data URI has a negative index and skips this.
    if (image->bufferView >= 0) {
        // tinygltf has checked that the view and its buffer exist, not that
        // the one lies inside the other.
        const tinygltf::Model& m = *context.model;
        const tinygltf::BufferView& bv = m.bufferViews[std::size_t(image->bufferView)];
        const std::size_t length = m.buffers[std::size_t(bv.buffer)].data.size();
        if (bv.byteOffset > length || bv.byteLength > length - bv.byteOffset)
            return refuse(fmt::format("lies outside its buffer (buffer view {})", image->bufferView));
    }
    if (!bytes || size <= 0) return refuse("is empty");
    const std::span<const std::uint8_t> file(bytes, std::size_t(size));
    // The game's models embed PNG images only: any other kind is refused
    // from its bytes, whatever the model's `mimeType` says, before a decoder
    // sees it.
    if (!looks_like_png(file)) return refuse(fmt::format("is {}; models take PNG images only", image_kind(file)));
    auto scan = scan_png(file, context.max_side);
    if (!scan) return refuse("cannot be decoded: " + scan.error());
    const int w = int(scan->width);
    const int h = int(scan->height);
    const std::size_t least = png_decode_bytes(*scan);  // what the header shows the decoding must hold
    std::vector<std::uint8_t> stripped;
    const unsigned char* data = bytes;
    int data_size = size;
    // `stripped` owns the rewritten file and `data` points into it, so it has to live until stb
    // has finished. Without empty IDAT chunks, stb reads the caller's bytes directly.
    if (scan->empty_idat) {
        stripped = without_empty_idat(file);
        data = stripped.data();
        data_size = int(stripped.size());
    }
    // A width too large for int turns negative in the cast, hence the sign test. Passing both
    // tests also bounds the multiplication that follows.
    if (w <= 0 || h <= 0 || std::uint32_t(w) > context.max_side || std::uint32_t(h) > context.max_side)
        return refuse(fmt::format("is {} x {} pixels, more than the {} x {} we take", w, h, context.max_side, context.max_side));
    const std::size_t pixel_bytes = std::size_t(w) * std::size_t(h) * 4;
    Budget& budget = *context.budget;
    // Taken once: nothing is charged until the end of this function, so the figure holds for every
    // check below.
    const std::size_t left = budget.limit - budget.used;
    // Worded like the message from Budget::charge, so running out reads the same for images and
    // accessors.
    auto over_budget = [&] {
        if (err) *err += fmt::format("image {}: decoding it would pass the model's limit of {} MiB\n", index, budget.limit >> 20);
        return false;
    };
    // Twice the pixels, because stb's result and the copy in `image->image` exist side by side for
    // a moment. A 1024 x 1024 image is 4 MiB of RGBA8 and needs at least 8 MiB left. This refuses
    // hopeless images before stb starts.
    if (std::max(least, 2 * pixel_bytes) > left) return over_budget();
    DecoderMemory memory{.cap = left};
    // Must be in place before stb allocates, and lasts until the function returns, so the frees
    // below fall under the same count.
    DecoderMemoryScope counted(memory);
    int dw = 0, dh = 0, components = 0;
    // Without this, a failure that stb leaves unexplained would be reported with an earlier
    // image's reason.
    stbi__g_failure_reason = nullptr;
    // Optional counter. It rises only for images that get as far as stb, not for those refused
    // above.
    if (context.decoder_runs) ++*context.decoder_runs;
    // The final 4 asks stb for RGBA whatever channels the file has, which makes the result exactly
    // `pixel_bytes` long if the size agrees.
    unsigned char* pixels = stbi_load_from_memory(data, data_size, &dw, &dh, &components, 4);
    if (!pixels) {
        // stb fails the same way for a broken file and for a denied allocation; `refused` tells
        // them apart, so the message names the budget and not the file.
        if (memory.refused) return over_budget();
        return refuse(fmt::format("cannot be decoded: {}", reason_of(stbi_failure_reason())));
    }
    // The copy below takes its length from the header's size. If stb decoded a smaller image, that
    // copy would read past the end of `pixels`.
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        return refuse("cannot be decoded: its size differs from its header");
    }
    // stb's result and the model's copy, together, may be the most held at once
    const std::size_t held = std::max(memory.peak, memory.held + pixel_bytes);
    // Tested before the copy is allocated. If stb peaked at 9 MiB and still holds 4 MiB, with 4
    // MiB of pixels to copy, the sum is 8 MiB and the peak of 9 MiB decides.
    if (held > left) {
        stbi_image_free(pixels);
        return over_budget();
    }
    image->width = w;
    image->height = h;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.assign(pixels, pixels + pixel_bytes);
    stbi_image_free(pixels);
    // Charges the largest amount held at once, not just the pixels kept, and the charge stays
    // after stb's memory is freed. An image refused earlier charges nothing.
    if (!budget.charge(held, 1, "image")) return over_budget();
    return true;
}

namespace {

// `count` elements of `components` floats each, handed to `store(element, component, value)`.
template <class Store>
Result<void> read_elements(const AccessorView& view, std::size_t count, int components, int index,
                           const std::string& what, Store store) {
    // `count` is separate from the view's own so that a caller may stop early; it must not be
    // larger than `view.count`.
    for (std::size_t e = 0; e < count; ++e)
        for (int c = 0; c < components; ++c) {
            const float f = read_float(view, e, c);
            // Only float components can be NaN or infinite. By then earlier values have already
            // been stored, so callers drop their output on an error.
            if (!std::isfinite(f)) return unexpected(fmt::format("{}: accessor {} holds a value that is not finite", what, index));
            store(e, c, f);
        }
    return {};
}

}  // namespace

Result<std::vector<float>> read_floats(const tinygltf::Model& m, int index, int components, const std::string& what,
                                       Budget& budget) {
    auto view = view_accessor(m, index, components, what);
    if (!view) return unexpected(view.error());
    // The charge comes before the vector exists, so a count the budget cannot bear never reaches
    // the allocator.
    if (auto charged = budget.charge(view->count, sizeof(float) * std::size_t(components), what); !charged)
        return unexpected(charged.error());
    std::vector<float> out(view->count * static_cast<std::size_t>(components));
    // Elements lie flat, one after another: with 3 components, component 1 of element 2 lands at 2
    // * 3 + 1 = 7.
    auto read = read_elements(*view, view->count, components, index, what,
                              [&](std::size_t e, int c, float f) { out[e * std::size_t(components) + std::size_t(c)] = f; });
    if (!read) return unexpected(read.error());
    return out;
}

// `components` is how many the accessor must have, with 0 meaning as many as V holds. A smaller
// number fills the first ones and leaves the rest at zero, so a vec4 read with 3 keeps w at 0. It
// must not exceed V::length(), as the store writes `out[e][c]` unchecked.
template <class V>
Result<std::vector<V>> read_vectors(const tinygltf::Model& m, int index, const std::string& what, Budget& budget,
                                    int components) {
    if (components == 0) components = V::length();
    auto view = view_accessor(m, index, components, what);
    if (!view) return unexpected(view.error());
    // Charged by sizeof(V), what the vector will occupy, even when the accessor supplies fewer
    // components.
    if (auto charged = budget.charge(view->count, sizeof(V), what); !charged) return unexpected(charged.error());
    std::vector<V> out(view->count, V(0.0f));
    auto read = read_elements(*view, view->count, components, index, what,
                              [&](std::size_t e, int c, float f) { out[e][c] = f; });
    if (!read) return unexpected(read.error());
    return out;
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here. A new vector type needs its own line.
template Result<std::vector<glm::vec2>> read_vectors(const tinygltf::Model&, int, const std::string&, Budget&, int);
template Result<std::vector<glm::vec3>> read_vectors(const tinygltf::Model&, int, const std::string&, Budget&, int);
template Result<std::vector<glm::vec4>> read_vectors(const tinygltf::Model&, int, const std::string&, Budget&, int);

Result<std::vector<glm::mat4>> read_matrices(const tinygltf::Model& m, int index, const std::string& what, Budget& budget,
                                             std::size_t max_elements) {
    auto view = view_accessor(m, index, 16, what);
    if (!view) return unexpected(view.error());
    // Matrices past `max_elements` are neither charged nor read, so a value there that is not
    // finite goes unnoticed. The accessor's full count must still fit its buffer view.
    const std::size_t count = std::min(view->count, max_elements);
    if (auto charged = budget.charge(count, sizeof(glm::mat4), what); !charged) return unexpected(charged.error());
    std::vector<glm::mat4> out(count);
    // glTF stores matrices column by column and glm indexes the column first, so no transpose is
    // needed: value 13 goes to column 3, row 1, the y of the translation.
    auto read = read_elements(*view, count, 16, index, what, [&](std::size_t e, int c, float f) { out[e][c / 4][c % 4] = f; });
    if (!read) return unexpected(read.error());
    return out;
}

// Reads integers directly, without read_float, because a float would turn 16777217 into 16777216.
// The result is flat, as in read_floats, and `normalized` plays no part.
Result<std::vector<std::uint32_t>> read_uints(const tinygltf::Model& m, int index, int components, const std::string& what,
                                              Budget& budget) {
    auto view = view_accessor(m, index, components, what);
    if (!view) return unexpected(view.error());
    const int t = view->component_type;
    // Signed and float components are refused even when there is no buffer view. What remains is
    // 1, 2 or 4 bytes wide, the three cases the loop handles.
    if (t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return unexpected(fmt::format("{}: accessor {} must hold unsigned integers", what, index));
    if (auto charged = budget.charge(view->count, sizeof(std::uint32_t) * std::size_t(components), what); !charged)
        return unexpected(charged.error());
    std::vector<std::uint32_t> out(view->count * static_cast<std::size_t>(components));
    const std::size_t csize = component_size(t);
    for (std::size_t e = 0; e < view->count; ++e)
        for (int c = 0; c < components; ++c) {
            // Stays zero when the accessor has no buffer view.
            std::uint32_t value = 0;
            if (view->data) {
                const std::uint8_t* p = view->data + e * view->stride + std::size_t(c) * csize;
                if (csize == 1) value = *p;
                else if (csize == 2) {
                    std::uint16_t s;
                    std::memcpy(&s, p, 2);
                    value = s;
                } else std::memcpy(&value, p, 4);
            }
            out[e * std::size_t(components) + std::size_t(c)] = value;
        }
    return out;
}

}  // namespace engine::gltf::detail
