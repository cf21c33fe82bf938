/*
 * Builds graphics pipelines from compact keys, shares them among threads and remembers them for
 * the life of the device objects they use. Free functions turn materials into keys; the cache
 * turns a key into a pipeline on request, or queues it for workers. Every entry moves from Queued
 * to Building to Ready under one mutex, which is let go only while the driver compiles or a thread
 * waits, so two threads never make the same key. Custom types must be added and given their shader
 * before their keys yield a pipeline.
 */
#include "engine/render/vk/pipelines.hpp"

#include "engine/log/log.hpp"
#include "engine/render/vk/gpu_types.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

namespace engine::vk {

namespace {
// Set once by each worker at the start of work() and read in build() only to word the log line; it
// decides nothing else.
thread_local bool on_pipeline_worker = false;
}

// Ends the process on unusable code instead of returning null, so callers store the result
// unchecked. The bytes must be aligned for 32-bit words, since they are handed over in place.
VkShaderModule make_module(VkDevice device, std::span<const std::byte> code) {
    // SPIR-V is a stream of 32-bit words and Vulkan requires codeSize to be a multiple of four: 10
    // bytes would leave half a word.
    if (code.empty() || code.size() % 4 != 0) {
        log::error("engine::render", "a shader's SPIR-V is missing or not whole words");
        std::abort();
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = code.size();
    info.pCode = reinterpret_cast<const std::uint32_t*>(code.data());
    VkShaderModule module;
    VELMORIN_VK(vkCreateShaderModule(device, &info, nullptr, &module));
    return module;
}

namespace {

// Binding descriptions are read only during the create call, so a temporary list is enough. An
// empty list is valid and gives a layout without bindings, which add_custom_type uses for types
// that have no uniform.
VkDescriptorSetLayout make_set_layout(VkDevice device, std::initializer_list<VkDescriptorSetLayoutBinding> bindings) {
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.begin();
    VkDescriptorSetLayout layout;
    VELMORIN_VK(vkCreateDescriptorSetLayout(device, &info, nullptr, &layout));
    return layout;
}

}  // namespace

// Hashes the key's 20 bytes as two 64-bit words and one 32-bit word, multiplying between them so
// that the same bits in different words do not simply cancel. Equal keys must have equal bytes, so
// the unused bytes have to stay zero.
std::size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
    std::uint64_t words[2];
    std::uint32_t last;
    // A field added to the key breaks this assertion rather than being silently left out of the
    // hash.
    static_assert(sizeof(words) + sizeof(last) == sizeof(PipelineKey));
    // Copied rather than read through a cast pointer, because the key need not be aligned for
    // 64-bit reads.
    std::memcpy(words, &key, sizeof(words));
    std::memcpy(&last, reinterpret_cast<const std::byte*>(&key) + sizeof(words), sizeof(last));
    return std::hash<std::uint64_t>{}((words[0] * 0x9E3779B97F4A7C15ull ^ words[1]) * 0x9E3779B97F4A7C15ull ^ last);
}

PipelineKey standard_pipeline_key(const StandardMaterial& material, PrimitiveTopology topology, VkFormat color_format,
                                  VkFormat depth_format, std::uint8_t samples) {
    PipelineKey key;
    key.shader = ShaderKind::Standard;
    key.topology = topology;
    key.cull = material.double_sided || !material.cull_back_faces || topology == PrimitiveTopology::LineList
                   ? CullKind::None
                   : CullKind::Back;
    key.blend = material.alpha_mode == AlphaMode::Blend ? BlendKind::Alpha
                : material.alpha_mode == AlphaMode::Add ? BlendKind::Add
                                                        : BlendKind::Opaque;
    // Blended surfaces leave depth untouched so that they do not hide what is drawn behind them
    // later; they are still depth-tested in create().
    key.depth_write = key.blend == BlendKind::Opaque ? 1 : 0;
    key.samples = samples;
    key.color_format = color_format;
    key.depth_format = depth_format;
    return key;
}

PipelineKey specialised_key(PipelineKey key, std::uint32_t flags) {
    if (key.shader != ShaderKind::Standard || key.blend != BlendKind::Opaque) return key;
    // The high bit keeps a specialised key apart from the general one even when no flag is set:
    // flags 0 give 0x80 and flags 0x05 give 0x85. The mask drops flag bits above the sixth, so
    // materials that differ only there share a pipeline.
    key.material_switches = std::uint8_t(specialised_switches | (flags & 0x3fu));
    return key;
}

// Interface types get fixed state whatever the caller passes: triangles, no culling, one sample
// and no depth attachment. Pinning these also stops equivalent interface requests from producing
// different keys.
PipelineKey custom_pipeline_key(std::uint32_t type, const MaterialTypeDesc& desc, PrimitiveTopology topology,
                                VkFormat color_format, VkFormat depth_format, std::uint8_t samples) {
    PipelineKey key;
    key.shader = desc.kind == MaterialKind::Interface ? ShaderKind::UiCustom : ShaderKind::Custom;
    // The index from add_custom_type must fit in 16 bits, since build() and create() find the
    // type's shader and layout through this field.
    key.custom_type = static_cast<std::uint16_t>(type);
    key.topology = desc.kind == MaterialKind::Interface ? PrimitiveTopology::TriangleList : topology;
    key.cull = desc.double_sided || desc.kind == MaterialKind::Interface || topology == PrimitiveTopology::LineList
                   ? CullKind::None
                   : CullKind::Back;
    switch (desc.blend) {
        case MaterialBlend::Opaque: key.blend = BlendKind::Opaque; break;
        case MaterialBlend::Alpha: key.blend = BlendKind::Alpha; break;
        case MaterialBlend::Premultiplied: key.blend = BlendKind::Premultiplied; break;
        // Unlike a standard material's Add, this kind lets the blend unit multiply colour by
        // alpha, so the custom shader outputs plain colour.
        case MaterialBlend::Add: key.blend = BlendKind::AddAlpha; break;
    }
    // Depth writing needs both the type's consent and opaque blending; a blended type that asks
    // for it still gets 0.
    key.depth_write = desc.depth_write && key.blend == BlendKind::Opaque ? 1 : 0;
    key.samples = desc.kind == MaterialKind::Interface ? 1 : samples;
    key.color_format = color_format;
    key.depth_format = desc.kind == MaterialKind::Interface ? VK_FORMAT_UNDEFINED : depth_format;
    return key;
}

// Creates every shared module and layout up front but starts no thread; prepare() does that once
// there is work. The device is kept by reference and must outlive the cache.
PipelineCache::PipelineCache(const Device& device, const ShaderCode& code, std::span<const std::byte> initial_data,
                             int threads)
    : device_(device),
      worker_count_(threads >= 0 ? unsigned(threads)
                                 : std::clamp(std::thread::hardware_concurrency(), 2u, max_pipeline_workers + 1) - 1) {
    VkDevice d = device.device;
    // Modules are stored in vertex and fragment pairs, starting at 0, 2 and 4. create() relies on
    // this order when it picks a pair and adds one for the fragment stage.
    modules_[0] = make_module(d, code.standard_vert);
    modules_[1] = make_module(d, code.standard_frag);
    modules_[2] = make_module(d, code.composite_vert);
    modules_[3] = make_module(d, code.composite_frag);
    modules_[4] = make_module(d, code.ui_vert);
    modules_[5] = make_module(d, code.ui_frag);
    const VkShaderStageFlags both = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    // Binding 0 is a dynamic uniform buffer, so whoever binds this set must also supply an offset
    // for it.
    view_set_layout_ = make_set_layout(
        d, {{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, both, nullptr},
            {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
            {2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
            {3, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}});
    material_set_layout_ = make_set_layout(
        d, {{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
            {1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}});
    composite_set_layout_ =
        make_set_layout(d, {{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
                            {1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}});

    ui_set_layout_ = make_set_layout(
        d, {{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, both, nullptr},
            {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
            {2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
            {3, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}});

    // The range must cover both stages with the same size as in add_custom_type, or the two
    // layouts stop being compatible for the shared view set.
    VkPushConstantRange push{both, 0, sizeof(gpu::MaterialConstants)};
    VkDescriptorSetLayout sets[] = {view_set_layout_, material_set_layout_};
    VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout.setLayoutCount = 2;
    layout.pSetLayouts = sets;
    layout.pushConstantRangeCount = 1;
    layout.pPushConstantRanges = &push;
    VELMORIN_VK(vkCreatePipelineLayout(d, &layout, nullptr, &standard_layout_));
    VkPipelineLayoutCreateInfo composite{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    composite.setLayoutCount = 1;
    composite.pSetLayouts = &composite_set_layout_;
    VkPushConstantRange composite_push{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(gpu::CompositeConstants)};
    composite.pushConstantRangeCount = 1;
    composite.pPushConstantRanges = &composite_push;
    VELMORIN_VK(vkCreatePipelineLayout(d, &composite, nullptr, &composite_layout_));
    VkPushConstantRange ui_push{VK_SHADER_STAGE_VERTEX_BIT, 0, 16};
    VkPipelineLayoutCreateInfo ui{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    ui.setLayoutCount = 1;
    ui.pSetLayouts = &ui_set_layout_;
    ui.pushConstantRangeCount = 1;
    ui.pPushConstantRanges = &ui_push;
    VELMORIN_VK(vkCreatePipelineLayout(d, &ui, nullptr, &ui_layout_));
    VkPipelineCacheCreateInfo cache{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    cache.initialDataSize = initial_data.size();
    // With no saved data the driver starts from an empty cache, and pipelines are compiled from
    // scratch.
    cache.pInitialData = initial_data.empty() ? nullptr : initial_data.data();
    VELMORIN_VK(vkCreatePipelineCache(d, &cache, nullptr, &cache_));
}

// Asks for the size first, then for the bytes. Workers may still be adding pipelines between the
// two calls. A driver failure gives an empty vector.
std::vector<std::byte> PipelineCache::data() const {
    std::size_t size = 0;
    if (vkGetPipelineCacheData(device_.device, cache_, &size, nullptr) != VK_SUCCESS) return {};
    std::vector<std::byte> bytes(size);
    // VK_INCOMPLETE when it grew in between: what was written is a whole, smaller cache.
    const VkResult result = vkGetPipelineCacheData(device_.device, cache_, &size, bytes.data());
    if (result != VK_SUCCESS && result != VK_INCOMPLETE) return {};
    // The second call sets size to the bytes really written, which can be fewer than were asked
    // for, so the unwritten tail is cut off.
    bytes.resize(size);
    return bytes;
}

// Can be called more than once: a second call finds no workers and an empty queue. The destructor
// depends on this when the owner has already stopped the cache.
void PipelineCache::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // With a count of zero, prepare() takes its synchronous path and never starts new threads.
        worker_count_ = 0;
        // The threads are moved out so that they can be joined without the lock. A worker needs
        // the mutex to publish its pipeline and to see stopping_, so joining while holding it
        // would deadlock.
        workers.swap(workers_);
        // Dropped: nobody waits for them, and a later request makes them at once.
        for (const PipelineKey& key : queue_) {
            auto found = pipelines_.find(key);
            // get() may have taken a key while it was still listed here. Such an entry is Building
            // or Ready, and another thread may hold a reference to it, so it must stay in the map.
            if (found == pipelines_.end() || found->second.state != EntryState::Queued) continue;
            pipelines_.erase(found);
            // An erased entry will never reach build(), which otherwise lowers this count; without
            // this, wait_prepared() would wait for work that no longer exists.
            --unfinished_;
        }
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& worker : workers) worker.join();
}

PipelineCache::~PipelineCache() {
    // Workers use the modules, layouts and driver cache destroyed below, so they have to be gone
    // first. The GPU must also have finished with every pipeline by now, as Vulkan requires.
    stop();
    VkDevice d = device_.device;
    for (auto& [key, entry] : pipelines_)
        if (entry.pipeline) vkDestroyPipeline(d, entry.pipeline, nullptr);
    for (CustomType& type : custom_types_) {
        if (type.fragment) vkDestroyShaderModule(d, type.fragment, nullptr);
        vkDestroyPipelineLayout(d, type.layout, nullptr);
        vkDestroyDescriptorSetLayout(d, type.set_layout, nullptr);
    }
    vkDestroyPipelineCache(d, cache_, nullptr);
    vkDestroyPipelineLayout(d, standard_layout_, nullptr);
    vkDestroyPipelineLayout(d, composite_layout_, nullptr);
    vkDestroyPipelineLayout(d, ui_layout_, nullptr);
    vkDestroyDescriptorSetLayout(d, ui_set_layout_, nullptr);
    vkDestroyDescriptorSetLayout(d, view_set_layout_, nullptr);
    vkDestroyDescriptorSetLayout(d, material_set_layout_, nullptr);
    vkDestroyDescriptorSetLayout(d, composite_set_layout_, nullptr);
    for (VkShaderModule module : modules_) vkDestroyShaderModule(d, module, nullptr);
}

// Builds the type's layouts without the lock and publishes the finished type under it. The
// returned index is what custom keys carry; the first type gets 0. Until set_custom_shader
// succeeds, its keys give no pipeline.
std::uint32_t PipelineCache::add_custom_type(const MaterialTypeDesc& desc) {
    VkDevice d = device_.device;
    CustomType type;
    type.desc = desc;
    if (desc.has_uniform)
        type.set_layout =
            make_set_layout(d, {{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1, VK_SHADER_STAGE_ALL_GRAPHICS, nullptr}});
    else
        type.set_layout = make_set_layout(d, {});
    const bool ui = desc.kind == MaterialKind::Interface;
    // Set 0 and the push range match the built-in layout of the same family. By Vulkan's
    // compatibility rules, a set 0 bound for standard or interface drawing therefore stays valid
    // when switching to a custom pipeline.
    const VkDescriptorSetLayout sets[] = {ui ? ui_set_layout_ : view_set_layout_, type.set_layout};
    VkPushConstantRange push = ui ? VkPushConstantRange{VK_SHADER_STAGE_VERTEX_BIT, 0, 16}
                                  : VkPushConstantRange{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                                                        sizeof(gpu::MaterialConstants)};
    VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout.setLayoutCount = 2;
    layout.pSetLayouts = sets;
    layout.pushConstantRangeCount = 1;
    layout.pPushConstantRanges = &push;
    VELMORIN_VK(vkCreatePipelineLayout(d, &layout, nullptr, &type.layout));
    device_.name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, reinterpret_cast<std::uint64_t>(type.set_layout), desc.name.c_str());
    device_.name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<std::uint64_t>(type.layout), desc.name.c_str());
    std::lock_guard lock(mutex_);
    custom_types_.push_back(std::move(type));
    return static_cast<std::uint32_t>(custom_types_.size() - 1);
}

// Returns false for an unknown index or for code that is not SPIR-V, leaving the type as it was.
// Once a shader is set, later valid code is ignored and still reported as success.
bool PipelineCache::set_custom_shader(std::uint32_t index, std::span<const std::uint32_t> spirv) {
    if (index >= custom_types_.size()) return false;
    CustomType& type = custom_types_[index];
    // The first word must be SPIR-V's magic number in the machine's own byte order, so a
    // byte-swapped module is refused too. Catching empty code here also keeps make_module from
    // ending the process.
    if (spirv.empty() || spirv[0] != 0x07230203u) {
        log::error("engine::render", "the fragment shader of {} is not SPIR-V", type.desc.name);
        return false;
    }
    if (type.fragment) return true;  // set once; pipelines already made keep it
    const VkShaderModule module = make_module(device_.device, std::as_bytes(spirv));
    // build() copies the type under this lock on other threads, so the handle must be written
    // under it; the slower module creation stays outside.
    std::lock_guard lock(mutex_);
    type.fragment = module;
    return true;
}

std::size_t PipelineCache::size() const {
    // Counts finished pipelines only. The map's size would not do, since it also holds queued and
    // unfinished entries.
    std::lock_guard lock(mutex_);
    return made_count_;
}

std::size_t PipelineCache::unfinished() const {
    std::lock_guard lock(mutex_);
    return unfinished_;
}

// Besides restarting the list, this changes how specialised keys are served from now on, and
// nothing clears it. Calling it again empties the list and keeps that behaviour.
void PipelineCache::mark() {
    std::lock_guard lock(mutex_);
    marked_ = true;
    made_after_mark_.clear();
}

std::vector<PipelineKey> PipelineCache::made_after_mark() const {
    std::lock_guard lock(mutex_);
    return made_after_mark_;
}

VkPipeline PipelineCache::get(const PipelineKey& key) {
    std::unique_lock lock(mutex_);
    return get_locked(key, lock);
}

// Expects the lock held and returns with it held, but may let it go while building or waiting.
// Iterators and conclusions drawn from the map before such a call are stale after it.
VkPipeline PipelineCache::get_locked(const PipelineKey& key, std::unique_lock<std::mutex>& lock) {
    auto found = pipelines_.find(key);
    if (found != pipelines_.end() && found->second.state == EntryState::Ready) return found->second.pipeline;
    if (key.material_switches != 0) {
        PipelineKey general = key;
        general.material_switches = 0;
        // Recurses once at most, because the general key has no switches. The general form is made
        // even when the specialised one is about to be, so a fallback exists after the mark.
        const VkPipeline fallback = get_locked(general, lock);
        // Also covers a specialised key that is still queued or being built: drawing goes on with
        // the general form instead of waiting.
        if (marked_) return fallback;
        // Another thread may have added or finished this key meanwhile, and growth of the map may
        // have invalidated the old iterator.
        found = pipelines_.find(key);  // the lock may have been let go meanwhile
        if (found != pipelines_.end() && found->second.state == EntryState::Ready) return found->second.pipeline;
    }
    if (key.shader == ShaderKind::Custom || key.shader == ShaderKind::UiCustom) {
        const CustomType* type = custom_type(key.custom_type);
        // No entry is stored for a type without a shader, so the same key succeeds once the shader
        // is set.
        if (!type || !type->fragment) return VK_NULL_HANDLE;
    }
    if (found == pipelines_.end()) {
        // The entry goes in as Building before build() releases the lock. A second thread asking
        // for the same key then finds it and waits instead of compiling a duplicate.
        found = pipelines_.emplace(key, Entry{VK_NULL_HANDLE, EntryState::Building}).first;
        ++unfinished_;
        return build(key, found->second, lock);
    }
    Entry& entry = found->second;
    if (entry.state == EntryState::Queued) {
        // Claiming the entry is enough; its key stays in the queue, and take_queued() skips it
        // because of the changed state.
        entry.state = EntryState::Building;
        return build(key, entry, lock);
    }
    // The signal is shared by all entries, so a wake-up may concern another key and the state is
    // checked again each time.
    made_.wait(lock, [&] { return entry.state == EntryState::Ready; });
    return entry.pipeline;
}

void PipelineCache::prepare(const PipelineKey& key, bool soon) {
    {
        std::unique_lock lock(mutex_);
        if (worker_count_ == 0) {
            // Without workers the caller pays for the compile here, so the call blocks until the
            // pipeline is made.
            get_locked(key, lock);
            return;
        }
        if (key.material_switches != 0) {
            PipelineKey general = key;
            general.material_switches = 0;
            prepare_locked(general, soon);
        }
        // After the mark, a specialised key not made before is drawn by its general form (see get).
        if (key.material_switches == 0 || !marked_) prepare_locked(key, soon);
        // Threads start only when something is really queued and none exist yet; a first call for
        // a key already made starts nothing.
        if (queue_.empty() || !workers_.empty()) {
            queued_.notify_all();
            return;
        }
        // New workers block on the mutex until this scope ends, then find the queue filled by
        // testing it before they sleep.
        for (unsigned i = 0; i < worker_count_; ++i) workers_.emplace_back([this] { work(); });
    }
    queued_.notify_all();
}

// Expects the lock held. A key already present in any state is left alone, so asking again with
// `soon` does not move a queued key forward.
void PipelineCache::prepare_locked(const PipelineKey& key, bool soon) {
    if (pipelines_.contains(key)) return;
    if (key.shader == ShaderKind::Custom || key.shader == ShaderKind::UiCustom) {
        const CustomType* type = custom_type(key.custom_type);
        if (!type || !type->fragment) return;
    }
    // A default entry is Queued. From here until build() or stop() deals with it, it counts as
    // unfinished.
    pipelines_.emplace(key, Entry{});
    ++unfinished_;
    if (soon) queue_.push_front(key);
    else queue_.push_back(key);
}

// Expects the lock held and returns an entry already marked Building, which the caller must pass
// to build(). The key argument is overwritten even by skipped keys, so it means something only
// when the result is not null.
PipelineCache::Entry* PipelineCache::take_queued(PipelineKey& key) {
    while (!queue_.empty()) {
        key = queue_.front();
        queue_.pop_front();
        // The lookup cannot miss: a queued key has an entry, and stop() clears the queue in the
        // same locked section in which it erases entries.
        Entry& entry = pipelines_.at(key);
        if (entry.state != EntryState::Queued) continue;  // get() took it
        entry.state = EntryState::Building;
        return &entry;
    }
    return nullptr;
}

void PipelineCache::wait_prepared() {
    std::unique_lock lock(mutex_);
    PipelineKey key;
    while (Entry* entry = take_queued(key)) build(key, *entry, lock);
    // An empty queue is not the end, since workers or get() may still be compiling entries they
    // took earlier. The count reaches zero only when those are published.
    made_.wait(lock, [&] { return unfinished_ == 0; });
}

// Each worker loops here, holding the lock except while it sleeps or compiles.
void PipelineCache::work() {
    on_pipeline_worker = true;
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Stopping is tested before the queue, so a worker woken by stop() leaves without starting
        // another pipeline.
        if (stopping_) return;
        PipelineKey key;
        // A non-empty queue may hold only keys that get() has taken. Then nothing is returned and
        // the worker goes back to waiting.
        if (Entry* entry = take_queued(key)) build(key, *entry, lock);
    }
}

// Called and left with the lock held. The caller must already have set the entry to Building,
// which makes this thread its only writer and keeps stop() from erasing it.
VkPipeline PipelineCache::build(const PipelineKey& key, Entry& entry, std::unique_lock<std::mutex>& lock) {
    const bool custom = key.shader == ShaderKind::Custom || key.shader == ShaderKind::UiCustom;
    // A copy: the frame thread may add types meanwhile, and their shaders are set under the lock.
    std::optional<CustomType> type;
    // The index is valid because both get_locked() and prepare_locked() turn away custom keys
    // whose type or shader is absent.
    if (custom) type = custom_types_[key.custom_type];
    // Compiling can take many milliseconds; releasing the lock lets other threads look up, queue
    // and build other keys.
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    const VkPipeline pipeline = create(key, type ? &*type : nullptr);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (log::enabled(log::Level::Debug, "engine::render"))
        log::debug("engine::render", "Pipeline made in {:.1f} ms{}: {}", ms, on_pipeline_worker ? " in the background" : "",
                   describe_pipeline(key, type ? &*type : nullptr));
    lock.lock();
    // The handle and the Ready state are published under one lock, so no reader sees Ready with an
    // empty handle.
    entry.pipeline = pipeline;
    entry.state = EntryState::Ready;
    --unfinished_;
    ++made_count_;
    // Judged when the pipeline is finished: one begun before the mark and completed after it is
    // listed too.
    if (marked_) made_after_mark_.push_back(key);
    // Wakes everyone, as threads in get() wait for particular entries while wait_prepared() waits
    // for the whole count.
    made_.notify_all();
    return pipeline;
}

// A default key with four samples reads "standard triangles back-culled opaque depth-write 4x
// colour format 97 depth format 126", the numbers being Vulkan's format values.
std::string describe_pipeline(const PipelineKey& key, const CustomType* type) {
    // Both tables are indexed by the enum's value, so their order must follow ShaderKind and
    // BlendKind; a new kind needs a name at the same position.
    static constexpr const char* shaders[] = {"standard", "composite", "interface", "custom", "interface custom"};
    static constexpr const char* blends[] = {"opaque", "alpha", "add", "premultiplied", "add-alpha"};
    std::string text = shaders[std::size_t(key.shader)];
    if (type) text += " " + type->desc.name;
    text += key.topology == PrimitiveTopology::LineList ? " lines" : " triangles";
    text += key.cull == CullKind::Back ? " back-culled " : " two-sided ";
    text += blends[std::size_t(key.blend)];
    text += key.depth_write ? " depth-write " : " ";
    text += std::to_string(key.samples) + "x colour format " + std::to_string(int(key.color_format)) +
            " depth format " + std::to_string(int(key.depth_format));
    if (key.ui_shape > 0) text += " shape " + std::to_string(key.ui_shape - 1);
    // The mask hides the bit that marks a specialised key: 0x85 is printed as switches 5.
    if (key.material_switches != 0) text += " switches " + std::to_string(key.material_switches & 0x7f);
    return text;
}

// Fills in what the description leaves out and links the pieces together. The structures on the
// stack, and those the description points to, need to live only until the create call returns.
VkPipeline create_pipeline(const Device& device, VkPipelineCache cache, const PipelineDesc& desc,
                           VkPipelineLayout layout) {
    VkPipelineShaderStageCreateInfo stages[2]{};
    std::uint32_t stage_count = 0;
    for (auto [stage, module] : {std::pair{VK_SHADER_STAGE_VERTEX_BIT, desc.vertex},
                                 std::pair{VK_SHADER_STAGE_FRAGMENT_BIT, desc.fragment}}) {
        // A missing stage is left out and the next one takes its slot, so a depth-only pipeline
        // passes a count of one.
        if (!module) continue;
        VkPipelineShaderStageCreateInfo& info = stages[stage_count++];
        info = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        info.stage = stage;
        info.module = module;
        info.pName = "main";
        if (stage == VK_SHADER_STAGE_FRAGMENT_BIT) info.pSpecializationInfo = desc.fragment_specialization;
    }
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are given, because the default dynamic states supply the viewport and
    // scissor rectangles at draw time.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = desc.samples;
    const bool has_color = desc.color_format != VK_FORMAT_UNDEFINED;
    VkPipelineColorBlendStateCreateInfo blending{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    // This count has to agree with the colour attachment count in the rendering info below, so
    // both come from has_color.
    blending.attachmentCount = has_color ? 1 : 0;
    blending.pAttachments = &desc.blend;
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = static_cast<std::uint32_t>(desc.dynamic.size());
    dynamic.pDynamicStates = desc.dynamic.data();
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = has_color ? 1 : 0;
    rendering.pColorAttachmentFormats = has_color ? &desc.color_format : nullptr;
    rendering.depthAttachmentFormat = desc.depth_format;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // No render pass is named: the pipeline is made for dynamic rendering, and the chained
    // structure tells the driver the attachment formats instead.
    info.pNext = &rendering;
    info.stageCount = stage_count;
    info.pStages = stages;
    info.pVertexInputState = &desc.vertex_input;
    info.pInputAssemblyState = &desc.assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &desc.raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &desc.depth;
    info.pColorBlendState = &blending;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    VkPipeline pipeline;
    VELMORIN_VK(vkCreateGraphicsPipelines(device.device, cache, 1, &info, nullptr, &pipeline));
    return pipeline;
}

VkPipeline PipelineCache::create(const PipelineKey& key, const CustomType* type) const {
    // Mesh pipelines: the standard vertex stage and its vertex layout.
    const bool standard = key.shader == ShaderKind::Standard || key.shader == ShaderKind::Custom;
    // Custom kinds borrow the vertex stage of their family: Standard and Custom use pair 0,
    // Composite pair 2, and Ui and UiCustom pair 4.
    const int pair = standard ? 0 : key.shader == ShaderKind::Composite ? 2 : 4;
    PipelineDesc desc;
    desc.vertex = modules_[pair];
    desc.fragment = type ? type->fragment : modules_[pair + 1];

    VkVertexInputBindingDescription binding{0, sizeof(gpu::Vertex), VK_VERTEX_INPUT_RATE_VERTEX};
    VkVertexInputAttributeDescription attributes[] = {
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(gpu::Vertex, position)},
        {1, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(gpu::Vertex, normal)},
        {2, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(gpu::Vertex, uv)},
        {3, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(gpu::Vertex, tangent)},
        {4, 0, VK_FORMAT_R32G32B32A32_UINT, offsetof(gpu::Vertex, joints)},
        {5, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(gpu::Vertex, weights)},
    };
    // Composite and interface pipelines declare no vertex input, so they are drawn without vertex
    // buffers.
    if (standard) {
        desc.vertex_input.vertexBindingDescriptionCount = 1;
        desc.vertex_input.pVertexBindingDescriptions = &binding;
        desc.vertex_input.vertexAttributeDescriptionCount = 6;
        desc.vertex_input.pVertexAttributeDescriptions = attributes;
    }
    desc.assembly.topology = key.topology == PrimitiveTopology::LineList ? VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                                                                         : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // Line fill needs an optional device feature; without it the type is drawn filled rather than
    // failing to create.
    desc.raster.polygonMode = type && type->desc.line_polygon_mode && device_.fill_mode_non_solid
                                  ? VK_POLYGON_MODE_LINE
                                  : VK_POLYGON_MODE_FILL;
    desc.raster.cullMode = key.cull == CullKind::Back ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE;
    // The viewport is flipped so that clip-space y points up; counter-clockwise
    // triangles stay front-facing.
    desc.raster.depthBiasEnable = standard ? VK_TRUE : VK_FALSE;
    // Vulkan's sample-count flags have the value of the count itself, so 4 becomes the four-sample
    // flag. The key must hold a power of two.
    desc.samples = static_cast<VkSampleCountFlagBits>(key.samples);
    // Without a depth format the test stays off, and depth_write in the key has no effect.
    if (key.depth_format != VK_FORMAT_UNDEFINED) {
        desc.depth.depthTestEnable = VK_TRUE;
        desc.depth.depthWriteEnable = key.depth_write ? VK_TRUE : VK_FALSE;
        desc.depth.depthCompareOp = VK_COMPARE_OP_GREATER_OR_EQUAL;  // reversed depth
    }
    // Colour source and destination factors, then alpha's, for each blended kind.
    struct Factors {
        VkBlendFactor src_color, dst_color, src_alpha, dst_alpha;
    };
    // With source colour 0.8, alpha 0.25 and target 0.4, the result is 0.8 x 0.25 + 0.4 x 0.75 =
    // 0.5. Alpha uses a source factor of one, so coverage accumulates: 0.25 over 1 stays 1.
    constexpr Factors alpha{VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                            VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA};
    constexpr Factors premultiplied{VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                                    VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA};
    // The same inputs give 0.8 x 0.25 + 0.4 = 0.6. The alpha factors keep the target's own alpha,
    // so added light does not change coverage.
    constexpr Factors add_alpha{VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO,
                                VK_BLEND_FACTOR_ONE};
    // Add: the shader premultiplies.
    constexpr Factors add{VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE};
    const Factors* factors = key.blend == BlendKind::Alpha           ? &alpha
                             : key.blend == BlendKind::Premultiplied ? &premultiplied
                             : key.blend == BlendKind::AddAlpha      ? &add_alpha
                             : key.blend == BlendKind::Add           ? &add
                                                                     : nullptr;
    VkPipelineColorBlendAttachmentState& blend = desc.blend;
    // The opaque kind has no factors and keeps blending off; for the others the add operation
    // comes from the description's defaults.
    if (factors) {
        blend.blendEnable = VK_TRUE;
        blend.srcColorBlendFactor = factors->src_color;
        blend.dstColorBlendFactor = factors->dst_color;
        blend.srcAlphaBlendFactor = factors->src_alpha;
        blend.dstAlphaBlendFactor = factors->dst_alpha;
    }
    // An opaque custom material's alpha has no effect: the target keeps its coverage.
    if (type && key.blend == BlendKind::Opaque)
        blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT;
    // Paired with the depth bias enabled above for the same kinds: whoever draws with a mesh
    // pipeline must set the bias first, even if it is zero.
    if (standard) desc.dynamic.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
    desc.color_format = key.color_format;
    desc.depth_format = key.depth_format;
    // The key stores the shape plus one so that zero can mean any shape: ui_shape 3 gives the
    // constant 2.
    const std::uint32_t only_shape = key.ui_shape > 0 ? key.ui_shape - 1u : 0u;
    const VkSpecializationMapEntry shape_entry{0, 0, sizeof(only_shape)};
    const VkSpecializationInfo shape_specialization{1, &shape_entry, sizeof(only_shape), &only_shape};
    if (key.shader == ShaderKind::Ui && key.ui_shape > 0) desc.fragment_specialization = &shape_specialization;
    // Widened to 32 bits to match the size given for constant 0. The marker bit goes along, so a
    // material with no flags passes 128 rather than 0.
    const std::uint32_t switches = key.material_switches;
    const VkSpecializationMapEntry switches_entry{0, 0, sizeof(switches)};
    const VkSpecializationInfo switches_specialization{1, &switches_entry, sizeof(switches), &switches};
    if (key.shader == ShaderKind::Standard && switches != 0) desc.fragment_specialization = &switches_specialization;
    // The custom type is tested first; otherwise a custom mesh key would fall through to the
    // interface layout.
    const VkPipelineLayout layout = type                                  ? type->layout
                                    : key.shader == ShaderKind::Standard  ? standard_layout_
                                    : key.shader == ShaderKind::Composite ? composite_layout_
                                                                          : ui_layout_;
    return create_pipeline(device_, cache_, desc, layout);
}

}  // namespace engine::vk
