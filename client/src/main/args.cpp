/*
 * Turns the command line into a server address and port, or into an exit code when the program
 * should end at once. CLI11 receives the port as plain text, and parse_port checks it afterwards,
 * so a bad port prints its own error here and ends with 2, as a parse error does.
 */
#include "main/args.hpp"

#include <CLI/CLI.hpp>

#include <iostream>

namespace velmorin {

std::optional<std::uint64_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Tested again after the sign is removed, so a lone "+" is refused like empty text.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = std::uint64_t(c - '0');
        // Checked before multiplying, since unsigned overflow would wrap silently. After
        // 1844674407370955161, a digit 5 still fits and gives UINT64_MAX; a 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

ArgsOutcome parse_args(const std::vector<std::string>& argv, std::string_view default_host) {
    CLI::App app("La bagarre !!!", "velmorin");
    app.set_version_flag("-V,--version", "0.1.0");
    std::string server_address(default_host);
    std::string port_text = "7018";
    app.add_option("-s,--server-address", server_address)->type_name("SERVER_ADDRESS");
    app.add_option("-p,--port", port_text)->type_name("PORT");

    std::vector<std::string> rest(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());
    std::reverse(rest.begin(), rest.end());  // CLI11 takes the arguments last first
    try {
        app.parse(rest);
    } catch (const CLI::CallForHelp&) {
        // Help and version derive from ParseError in CLI11, so they must be caught before it to
        // end with 0.
        std::cout << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion&) {
        std::cout << "velmorin 0.1.0\n";
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        std::cerr << "error: " << e.what() << "\n\n" << app.help();
        return {std::nullopt, 2};
    }
    std::optional<std::uint64_t> port = parse_port(port_text);
    if (!port) {
        std::cerr << "error: invalid value '" << port_text << "' for '--port <PORT>': expected a decimal number\n\n"
                  << app.help();
        return {std::nullopt, 2};
    }
    return {Args{server_address, *port}, 0};
}

}  // namespace velmorin
