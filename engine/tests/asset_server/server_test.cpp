/*
 * Exercises the asset server on files held in memory: loads by path, labelled sub-assets,
 * lifetimes, events and frames that go on while loads wait, plus a check of shader bytes. A server
 * test fills Files, in places with a PNG built by hand, and moves it into Fixture, which builds an
 * app around it. A load returns a handle at once; its outcome is checked after wait_for_all or
 * some app updates. The lambdas given to the app capture nothing, so what they share with a test
 * lives in function statics, reset before use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/render/loaders.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/log/log.hpp"
#include "engine/time/time.hpp"

using namespace engine;

namespace {

// A minimal PNG writer (stored deflate blocks), enough for fixtures.
std::uint32_t crc32(const std::vector<std::uint8_t>& data, std::size_t from) {
    std::uint32_t c = 0xffffffffu;
    // Starting at from lets a chunk leave its length field out of the sum.
    for (std::size_t i = from; i < data.size(); ++i) {
        c ^= data[i];
        // The mask 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}
// Most significant byte first, as PNG wants it: 27 goes out as 00 00 00 1b.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}
// The length counts the body alone while the CRC covers type and body, so start is taken after the
// length is written. Four characters of type are copied.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    put32(out, std::uint32_t(body.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(out, start));
}
// The pixels go into a single stored block with a 16-bit length, so h * (1 + 4 * w) must stay
// within 65535. A 2 by 3 image takes 3 * 9 = 27 bytes.
std::vector<std::byte> png_rgba(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        // Each row opens with its filter type, 0 for none.
        raw.push_back(0);
        for (std::uint32_t x = 0; x < w; ++x) raw.insert(raw.end(), {r, g, b, 255});
    }
    // Two bytes of zlib header, then the mark of a final, stored block. The length follows low
    // byte first, then its complement: 27 gives 1b 00 e4 ff.
    std::vector<std::uint8_t> z{0x78, 0x01, 0x01};
    z.push_back(std::uint8_t(raw.size()));
    z.push_back(std::uint8_t(raw.size() >> 8));
    z.push_back(std::uint8_t(~raw.size()));
    z.push_back(std::uint8_t(~raw.size() >> 8));
    z.insert(z.end(), raw.begin(), raw.end());
    // Adler-32 over the uncompressed rows, filter bytes included; it closes the zlib stream.
    std::uint32_t a = 1, bb = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        bb = (bb + a) % 65521;
    }
    put32(z, (bb << 16) | a);
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    std::vector<std::byte> bytes(out.size());
    std::memcpy(bytes.data(), out.data(), out.size());
    return bytes;
}

struct Files {
    std::vector<std::pair<std::string, std::vector<std::byte>>> contents;
    std::vector<EmbeddedFile> table;
    // Sorts by path and rebuilds the table, so files may be pushed in any order and a second call
    // does not double the entries. The order is that of strings: f10.slow comes before f2.slow.
    EmbeddedSource source() {
        table.clear();
        std::sort(contents.begin(), contents.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& [path, bytes] : contents) table.push_back({path, bytes});
        return EmbeddedSource{{EmbeddedTable{table}}};
    }
};

struct Multi {
    std::string text;
};
struct Part {
    int n = 0;
};

// The files member is declared before app and so destroyed after it: anything in the app that
// refers to its bytes or table stays valid.
struct Fixture {
    Files files;
    App app;
    explicit Fixture(Files f) : files(std::move(f)) {
        app.add_plugin(MinimalPlugins{});
        // Called on the member, as the parameter has been moved from, and before AssetPlugin is
        // added, so the source is already in the world by then.
        app.insert_resource(files.source());
        app.add_plugin(AssetPlugin{});
        app.add_plugin(RenderLoadersPlugin{});
    }
    AssetServer& server() { return app.world().resource<AssetServer>(); }
};
}  // namespace

TEST(AssetServer, LoadStatesOfPresentMissingAndBrokenFiles) {
    Files files;
    files.contents.push_back({"images/red.png", png_rgba(2, 3, 255, 0, 0)});
    // Forty bytes of 7 lack the PNG signature: the file is found but cannot be decoded.
    files.contents.push_back({"images/broken.png", std::vector<std::byte>(40, std::byte{7})});
    Fixture f(std::move(files));
    log::CaptureLogs logs;
    Handle<Image> red = f.server().load<Image>("images/red.png");
    // A backslash path must name the same file as the one with a forward slash.
    Handle<Image> again = f.server().load<Image>("images\\red.png");
    Handle<Image> missing = f.server().load<Image>("images/none.png");
    Handle<Image> broken = f.server().load<Image>("images/broken.png");
    EXPECT_EQ(red, again);
    EXPECT_EQ(f.server().load_state(red), LoadState::Loading);
    EXPECT_EQ(f.server().load_state(Handle<Image>{}), LoadState::NotLoaded);
    // The placeholder is usable at once.
    ASSERT_NE(f.app.world().resource<Assets<Image>>().get(red), nullptr);

    f.server().wait_for_all(f.app.world());
    EXPECT_EQ(f.server().load_state(red), LoadState::Loaded);
    EXPECT_EQ(f.server().load_state(missing), LoadState::Failed);
    EXPECT_EQ(f.server().load_state(broken), LoadState::Failed);
    const Image* image = f.app.world().resource<Assets<Image>>().get(red);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 3u);
    EXPECT_EQ(image->format, ImageFormat::Rgba8Srgb);
    EXPECT_EQ(std::to_integer<int>(image->data[0]), 255);
    EXPECT_EQ(logs.count(log::Level::Error, "images/none.png"), 1u);
    EXPECT_EQ(logs.count(log::Level::Error, "images/broken.png"), 1u);

    Handle<Image> linear = f.server().load<Image>("images/red.png", LoadSettings{true});
    EXPECT_EQ(linear, red);  // one asset per path and type
}

TEST(AssetServer, EventsArriveInTheFrame) {
    Files files;
    files.contents.push_back({"a.png", png_rgba(1, 1, 1, 2, 3)});
    Fixture f(std::move(files));
    Handle<Image> a = f.server().load<Image>("a.png");
    static std::vector<Handle<Image>> loaded;
    loaded.clear();
    f.app.add_systems(Update, [](MessageReader<AssetEvent<Image>> events) {
        for (const auto& e : events.read())
            if (e.kind == AssetEvent<Image>::Kind::Loaded) loaded.push_back(e.handle);
    });
    // Gives up after 200 rounds, so a lost event fails the comparison below instead of hanging the
    // test.
    for (int i = 0; i < 200 && loaded.empty(); ++i) {
        f.app.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(loaded, std::vector<Handle<Image>>{a});
}

TEST(AssetServer, LabelledSubAssets) {
    Files files;
    files.contents.push_back({"model.multi", {}});
    Fixture f(std::move(files));
    // The loader below returns a Multi; parts arrive only under labels, so their type is
    // registered by itself.
    f.server().register_type<Part>();
    f.server().register_loader<Multi>({".multi"}, [](std::span<const std::byte>, LoadContext& context) {
        context.add_labeled("Part0", Part{10});
        context.add_labeled("Part1", Part{11});
        return Result<Multi>(Multi{context.path()});
    });
    Handle<Part> one = f.server().load<Part>("model.multi#Part1");
    Handle<Part> nine = f.server().load<Part>("model.multi#Part9");
    Handle<Multi> root = f.server().load<Multi>("model.multi");
    f.server().wait_for_all(f.app.world());
    EXPECT_EQ(f.server().load_state(one), LoadState::Loaded);
    EXPECT_EQ(f.app.world().resource<Assets<Part>>().get(one)->n, 11);
    EXPECT_EQ(f.server().load_state(nine), LoadState::Failed);
    // The path given to the loader carries no label, though the first request for this file named
    // #Part1.
    EXPECT_EQ(f.app.world().resource<Assets<Multi>>().get(root)->text, "model.multi");
    // A sibling sub-asset loaded along is there at once.
    Handle<Part> zero = f.server().load<Part>("model.multi#Part0");
    EXPECT_EQ(f.server().load_state(zero), LoadState::Loaded);
    EXPECT_EQ(f.app.world().resource<Assets<Part>>().get(zero)->n, 10);
}

TEST(AssetServer, AFileStaysWhileAnyOfItsAssetsIsHeldAndGoesWithTheLast) {
    Files files;
    files.contents.push_back({"model.multi", {}});
    Fixture f(std::move(files));
    static int reads = 0;
    reads = 0;
    f.server().register_type<Part>();
    f.server().register_loader<Multi>({".multi"}, [](std::span<const std::byte>, LoadContext& context) {
        ++reads;
        context.add_labeled("Part0", Part{10});
        context.add_labeled("Part1", Part{11});
        return Result<Multi>(Multi{context.path()});
    });
    const Assets<Part>& parts = f.app.world().resource<Assets<Part>>();
    Handle<Part> one = f.server().load<Part>("model.multi#Part1");
    // A weak handle lets the test ask for the state later without keeping the file's assets alive
    // itself.
    const Handle<Part> weak_one = one.weak();
    f.server().wait_for_all(f.app.world());
    f.app.update();
    EXPECT_EQ(parts.size(), 2u);  // the part nobody asked for is kept with its file
    Handle<Part> zero = f.server().load<Part>("model.multi#Part0");
    EXPECT_EQ(f.server().load_state(zero), LoadState::Loaded);

    one = {};
    f.app.update();
    EXPECT_EQ(parts.size(), 2u);  // still held through Part0
    EXPECT_EQ(f.server().load_state(weak_one), LoadState::Loaded);
    zero = {};
    f.app.update();
    EXPECT_EQ(parts.size(), 0u);
    EXPECT_EQ(f.server().load_state(weak_one), LoadState::NotLoaded);

    // Asked for again, the file is read again into a new asset.
    Handle<Part> back = f.server().load<Part>("model.multi#Part1");
    EXPECT_NE(back, weak_one);
    EXPECT_EQ(f.server().load_state(back), LoadState::Loading);
    f.server().wait_for_all(f.app.world());
    EXPECT_EQ(parts.get(back)->n, 11);
    // One read for the first load, none for Part0, one for the load after the release.
    EXPECT_EQ(reads, 2);
}

TEST(AssetServer, FramesGoOnWhileFilesLoad) {
    Files files;
    for (int i = 0; i < 203; ++i) files.contents.push_back({"f" + std::to_string(i) + ".slow", {}});
    Fixture f(std::move(files));
    static std::mutex gate_mutex;
    static std::condition_variable gate_cv;
    static bool open = false;
    open = false;
    f.server().register_loader<Multi>({".slow"}, [](std::span<const std::byte>, LoadContext& context) {
        std::unique_lock lock(gate_mutex);
        // A load that starts after the notification finds open already true and does not wait.
        gate_cv.wait(lock, [] { return open; });
        return Result<Multi>(Multi{context.path()});
    });
    std::vector<Handle<Multi>> handles;
    for (int i = 0; i < 203; ++i) handles.push_back(f.server().load<Multi>("f" + std::to_string(i) + ".slow"));
    // An update that waited for a load would hang here, since the gate opens further down.
    for (int i = 0; i < 5; ++i) f.app.update();  // returns while every load waits
    EXPECT_EQ(f.server().pending_count(), 203u);
    {
        // Setting open under the mutex keeps a loader from finding it false and then missing the
        // notification just before it sleeps.
        std::lock_guard lock(gate_mutex);
        open = true;
    }
    gate_cv.notify_all();
    f.server().wait_for_all(f.app.world());
    EXPECT_EQ(f.server().pending_count(), 0u);
    for (auto h : handles) EXPECT_EQ(f.server().load_state(h), LoadState::Loaded);
}

TEST(Loaders, ShadersAreChecked) {
    std::vector<std::byte> spirv(20, std::byte{0});
    std::uint32_t magic = 0x07230203;
    std::memcpy(spirv.data(), &magic, 4);
    EXPECT_TRUE(decode_spirv(spirv).has_value());
    // The first byte of the magic is non-zero in either byte order, so clearing it spoils the
    // number.
    spirv[0] = std::byte{0};
    EXPECT_FALSE(decode_spirv(spirv).has_value());
}
