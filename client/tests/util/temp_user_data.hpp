#pragma once

// A throw-away user data folder for one test: XDG_CONFIG_HOME points into a
// fresh temporary folder for the test's lifetime, never at the real one.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace velmorin::testing {

class TempUserData {
public:
    TempUserData() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmorin-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_ = old;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    TempUserData(const TempUserData&) = delete;
    TempUserData& operator=(const TempUserData&) = delete;
    ~TempUserData() {
        if (previous_) {
            setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path folder() const { return root_ / "velmorin"; }
    bool exists(const std::string& key) const { return std::filesystem::exists(folder() / key); }

    std::string read(const std::string& key) const {
        std::ifstream in(folder() / key, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void write(const std::string& key, const std::string& content) const {
        std::filesystem::create_directories(folder());
        std::ofstream(folder() / key, std::ios::binary) << content;
    }

    std::size_t file_count() const {
        if (!std::filesystem::exists(folder())) return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()),
                                                      std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

}  // namespace velmorin::testing
