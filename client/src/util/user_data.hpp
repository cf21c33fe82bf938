#pragma once

#include "engine/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmorin::util {

// The whole content of one user data file, or the operating system's error.
using UserDataContent = engine::Result<std::string, std::error_code>;

// The folder from the two environment values (null when unset): XDG_CONFIG_HOME
// when it is an absolute path, else HOME/.config; nothing without a usable HOME.
std::optional<std::filesystem::path> user_data_dir_from(const char* xdg_config_home, const char* home);

// The product's user data folder. Never creates it; stops the program with
// "You should have a base dir." when the platform cannot name it.
std::filesystem::path user_data_dir();

// Reads the file named by the key. Never creates the folder or the file.
UserDataContent read_user_data(std::string_view key);

enum class UserDataWrite : std::uint8_t { Written, Unchanged };

// Replaces the file named by the key in `folder` with the content, through a
// temporary file in the same folder, so a failed save leaves the old file whole.
// Content equal to what this run last read from or wrote to the file, while the
// file is there, is not written again: a folder that refuses writes stops only a
// real change. On failure, the message the program stops with ("Can't create
// directory." or "Couldn't write the user data." followed by the error).
engine::Result<UserDataWrite, std::string> write_user_data_in(const std::filesystem::path& folder,
                                                              std::string_view key, std::string_view content);

// The same in the user data folder, stopping the program on failure.
void save_user_data(std::string_view key, std::string_view content);

}  // namespace velmorin::util
