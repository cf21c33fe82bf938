#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin {

struct Args {
    std::string server_address;
    std::uint64_t port = 7018;
};

// Either the parsed arguments, or the exit code the program ends with after
// the parser printed its help, version or error.
struct ArgsOutcome {
    std::optional<Args> args;
    int exit_code = 0;
};

// `default_host` is the build's game server host.
ArgsOutcome parse_args(const std::vector<std::string>& argv, std::string_view default_host);

// Decimal, one leading "+" allowed, within 64 bits; nothing else.
std::optional<std::uint64_t> parse_port(std::string_view text);

}  // namespace velmorin
