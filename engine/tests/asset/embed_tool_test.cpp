// The table generator refuses manifests that would build a wrong table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The process id keeps test programs running at the same time out of each other's folder; within
// one process the path stays the same.
fs::path work_dir() { return fs::temp_directory_path() / ("velmorin_embed_test_" + std::to_string(::getpid())); }

// The scratch folder goes when the test program ends.
const struct Cleanup {
    ~Cleanup() {
        // With an error code, a failed removal is not thrown as a filesystem error out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(work_dir(), ignored);
    }
} cleanup;

struct ToolRun {
    int status;
    std::string cpp;
};

// Writes a three-byte input and the manifest, runs the tool on them, and returns its status with
// the generated source, which is empty if no output file can be opened.
ToolRun run_tool(const std::string& manifest_text, const std::string& name = "t") {
    const fs::path dir = work_dir();
    fs::create_directories(dir);
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before the tool starts.
    std::ofstream(dir / "a.bin") << "abc";
    std::ofstream(dir / "manifest.txt") << manifest_text;
    const std::string command = std::string("\"") + EMBED_TOOL + "\" " + name + " \"" + (dir / "manifest.txt").string() +
                                "\" \"" + (dir / "out.cpp").string() + "\" \"" + (dir / "out.hpp").string() +
                                "\" 2>/dev/null";
    // Without this, a refused manifest could return the source left by an earlier run.
    fs::remove(dir / "out.cpp");
    ToolRun run{std::system(command.c_str()), {}};
    if (std::ifstream in(dir / "out.cpp"); in) {
        std::stringstream text;
        text << in.rdbuf();
        run.cpp = text.str();
    }
    return run;
}

TEST(EmbedTool, RefusesManifestsThatWouldMisbuildTheTable) {
    run_tool("");  // makes the folder and a.bin
    const std::string file = (work_dir() / "a.bin").string();
    struct Case {
        const char* name;
        std::string manifest;
    };
    // Each manifest must make the tool exit with a failure. In the first, x/a.bin and x\a.bin
    // become one path.
    const Case cases[] = {
        {"same path twice once separators are unified", "x/a.bin=" + file + "\nx\\a.bin=" + file + "\n"},
        {"missing file", "a.bin=" + file + ".missing\n"},
        {"no file part", "a.bin=\n"},
        {"no path part", "=" + file + "\n"},
        {"label mark inside a path", "a.bin#x=" + file + "\n"},
        {"quote inside a path", "a\".bin=" + file + "\n"},
    };
    for (const Case& c : cases) EXPECT_NE(run_tool(c.manifest).status, 0) << c.name;
    EXPECT_NE(run_tool("a.bin=" + file + "\n", "not an identifier").status, 0);
}

TEST(EmbedTool, WritesSortedEntriesWithTheirSizes) {
    const std::string file = (work_dir() / "a.bin").string();
    run_tool("");  // makes the folder and a.bin
    // The entries are given in reverse order, one with a backslash, and a blank line follows them.
    // The output must list a.bin before z/b.bin.
    const ToolRun run = run_tool("z\\b.bin=" + file + "\na.bin=" + file + "\n\n");
    ASSERT_EQ(run.status, 0);
    const auto a = run.cpp.find("{\"a.bin\"");
    const auto z = run.cpp.find("{\"z/b.bin\"");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(z, std::string::npos);
    EXPECT_LT(a, z);
    // The size is that of the three bytes "abc" written by the helper.
    EXPECT_NE(run.cpp.find("3u}}"), std::string::npos);
    EXPECT_NE(run.cpp.find(".incbin"), std::string::npos);
    EXPECT_NE(run.cpp.find("!= 3"), std::string::npos);  // the assembler re-checks the size
}

}  // namespace
