#pragma once
// The update worker: on a thread of its own it asks the update service for its
// current build, and when that is not this one downloads it, checks it and
// starts the installer script that replaces the program once it has exited.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "engine/platform/channel.hpp"

namespace velmorin::game_state::update {

inline constexpr std::string_view LOG_TARGET = "velmorin::game_state::update";
inline constexpr std::string_view manifest_path = "/download/linux/manifest.json";
inline constexpr std::string_view download_path = "/download/linux/velmorin";
inline constexpr std::string_view folder_prefix = "velmorin-update-";
inline constexpr std::string_view download_name = "velmorin";
inline constexpr std::string_view installer_name = "install.sh";
inline constexpr std::string_view installer_shell = "/bin/sh";

struct UpToDate {
    bool operator==(const UpToDate&) const = default;
};
struct Downloading {
    std::uint8_t percent = 0;
    bool operator==(const Downloading&) const = default;
};
struct InstallerStarted {
    bool operator==(const InstallerStarted&) const = default;
};
struct Failed {
    std::string description;
    bool operator==(const Failed&) const = default;
};

// Zero or more `Downloading`, then one of the others; the channel closes when the worker ends.
using UpdateStatus = std::variant<UpToDate, Downloading, InstallerStarted, Failed>;

struct UpdateSettings {
    std::string origin;     // "https://host[:port]"; empty: there is no update service
    std::string ca_bundle;  // PEM roots that the service's certificate must chain to
    std::string build_id;
    std::filesystem::path temp_root;
    std::filesystem::path executable;  // the program to replace; empty: the running one
    int parent_id = 0;                 // the process the installer waits for
};

// The service, roots and identity this program was built with.
UpdateSettings built_in_update_settings();

// The script the worker writes beside the download.
std::string_view installer_script();

void run_update(engine::Sender<UpdateStatus> sender, UpdateSettings settings);

// For the program's ways out (the end of the frame loop, an interrupt): removes
// the update folder while the worker owns it, partial download and all, and
// keeps the worker from making another. Once the installer has started, the
// folder is the installer's and stays.
void remove_update_folder_at_exit();

}  // namespace velmorin::game_state::update
