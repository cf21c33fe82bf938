// What one hostile file costs a decoder of outside bytes, for /usr/bin/time -v:
//   decoder_cost gltf|png|reader FILE [REPEATS]
// Prints the outcome and the decoder's own counts; time and peak memory come from the caller.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gltf/gltf.hpp"
#include "engine/log/log.hpp"
#include "engine/render/loaders.hpp"
#include "network/read_buffer.hpp"

namespace {

std::vector<std::uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void gltf(const std::vector<std::uint8_t>& bytes) {
    engine::gltf::GltfLoadStats stats;
    auto model = engine::gltf::load_gltf(bytes, "file", {}, &stats);
    std::printf("gltf: %s; charged %zu bytes, %zu accessor reads\n", model ? "loaded" : model.error().c_str(),
                stats.decoded_bytes, stats.accessor_reads);
}

void png(const std::vector<std::uint8_t>& bytes) {
    std::size_t decoded = 0;
    auto image = engine::decode_png({reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()}, false, &decoded);
    std::printf("png: %s; charged %zu bytes\n", image ? "decoded" : image.error().c_str(), decoded);
}

// As the frame loop reads the server: everything that arrived, then one take per frame until nothing is left.
void reader(const std::vector<std::uint8_t>& bytes) {
    velmorin::network::NetworkReadBuffer buffer;
    velmorin::network::append_received(buffer, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    std::size_t frames = 0;
    while (velmorin::network::unconsumed_size(buffer) > 0 &&
           velmorin::network::take_one_message(buffer).status != velmorin::network::TakeStatus::Nothing)
        ++frames;
    std::printf("reader: %zu frames, %llu bytes scanned for %zu bytes, %zu left\n", frames,
                static_cast<unsigned long long>(buffer.bytes_scanned), bytes.size(),
                velmorin::network::unconsumed_size(buffer));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s gltf|png|reader FILE [REPEATS]\n", argv[0]);
        return 2;
    }
    engine::log::set_target_level("engine", engine::log::Level::Off);
    const std::string_view kind = argv[1];
    const std::vector<std::uint8_t> bytes = read_file(argv[2]);
    const int repeats = argc > 3 ? std::stoi(argv[3]) : 1;
    void (*run)(const std::vector<std::uint8_t>&) = kind == "gltf" ? gltf : kind == "png" ? png : kind == "reader" ? reader : nullptr;
    if (!run) return 2;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run(bytes);
        std::printf("%.1f ms\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return 0;
}
