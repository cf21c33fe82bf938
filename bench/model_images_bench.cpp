// What a model with a hostile image costs the glTF loader, for the broken
// fixtures whose images are no PNG: the time from the file's bytes to the
// loader's answer. Run with --benchmark_repetitions and read the medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gltf/gltf.hpp"
#include "engine/log/log.hpp"

namespace {

std::vector<std::uint8_t> fixture(const char* name) {
    std::ifstream in(std::string(VELMORIN_BROKEN_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void load_model(benchmark::State& state, const char* name) {
    engine::log::set_target_level("engine", engine::log::Level::Off);
    const std::vector<std::uint8_t> bytes = fixture(name);
    if (bytes.empty()) {
        state.SkipWithError("missing fixture");
        return;
    }
    bool loaded = false;
    engine::gltf::GltfLoadStats stats;
    for (auto _ : state) {
        auto model = engine::gltf::load_gltf(bytes, name, {}, &stats);
        loaded = bool(model);
        benchmark::DoNotOptimize(model);
    }
    state.SetLabel(loaded ? "loaded" : "refused");
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["decoded_bytes"] = double(stats.decoded_bytes);
}

}  // namespace

BENCHMARK_CAPTURE(load_model, jpeg_1000_progressive_scans, "24-gltf-jpeg-progressive-1000-scans.glb")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_model, jpeg_scans_behind_fill_bytes_x17, "26-gltf-jpeg-scans-behind-fill-bytes-x17.glb")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_model, jpeg_scans_behind_fill_bytes_2800_x2900,
                  "26-gltf-jpeg-scans-behind-fill-bytes-2800-x2900.glb")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_model, jpeg_huffman_272_codes, "27-gltf-jpeg-dht-272-codes.glb")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(load_model, jpeg_huffman_2040_codes, "27-gltf-jpeg-dht-2040-codes-accepted.glb")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
