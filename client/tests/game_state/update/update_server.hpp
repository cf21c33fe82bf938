/*
 * Starts a Python service as a child process and talks to it through files in a temporary folder.
 * The constructor writes the config, spawns the script and waits for a file that holds the port;
 * afterwards a test swaps the routes and reads back the request log and the certificate authority.
 * The file and hex helpers also serve the tests themselves.
 */
#pragma once
// The Python stand-in for the update service, as a child process of the test.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace update_test {

// A missing or unreadable file gives an empty string and no error, so a caller that cares about
// presence must check it separately.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // unsigned char keeps bytes from 128 up positive, so both indexes stay within 0 to 15: the
    // byte 0xAF gives 10 and 15, written "af".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
        // real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmorin-update-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class UpdateServer {
public:
    explicit UpdateServer(const std::string& routes_json = "{}") {
        set_routes(routes_json);
        std::vector<std::string> args = {"python3", UPDATE_SERVER_SCRIPT, "--dir", folder_.path().string(),
                                         "--config", (folder_.path() / "config.json").string()};
        // These are pointers into the strings of args, which must stay unchanged until the spawn
        // call has returned.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("could not start the update server");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The port file is the sign that the child listens. A child that ends early is reported at
        // once instead of after the whole 30 seconds.
        while (!std::filesystem::exists(folder_.path() / "port")) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                throw std::runtime_error("the update server ended before listening");
            }
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the update server never listened");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        port_ = std::stoi(read_file(folder_.path() / "port"));
    }
    ~UpdateServer() {
        if (pid_ <= 0) return;
        // Waiting after the signal reaps the child and makes sure it has ended before folder_,
        // destroyed after this body, is removed.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // `routes_json` is the value of the config's "routes"; the request log starts again.
    void set_routes(const std::string& routes_json) {
        // Renaming a complete file over the config means the server finds either the old routes or
        // the new ones, never half a file.
        write_file(folder_.path() / "config.tmp", "{\"routes\": " + routes_json + "}");
        std::filesystem::rename(folder_.path() / "config.tmp", folder_.path() / "config.json");
        write_file(folder_.path() / "requests.log", "");
    }

    int port() const { return port_; }
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string ca() const { return read_file(folder_.path() / "ca.pem"); }
    std::string requests() const { return read_file(folder_.path() / "requests.log"); }
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    TempFolder folder_;
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace update_test
