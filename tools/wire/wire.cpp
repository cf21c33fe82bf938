// wire: reads JSON values back to back from standard input and shows, for each,
// its debug text form and its compact re-encoding, or why it was refused.
//
//   wire response < capture.json

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "model/debug_text.hpp"
#include "model/model_json.hpp"

namespace {

// Decodes one value at a time from the front of what is left, moving offset past each. Returns 0
// when all values were accepted and 1 if any was refused or the input broke off.
template <class T> int show_all(std::string_view bytes) {
    using model::json::PrefixStatus;
    int status = 0;
    std::size_t offset = 0;
    while (true) {
        const auto rest = bytes.substr(offset);
        const auto result = model::json::decode_prefix<T>(rest);
        switch (result.status) {
        case PrefixStatus::Complete:
            std::cout << model::debug_text(*result.value) << '\n' << model::json::encode_text(*result.value) << '\n';
            // result.end counts from the start of rest, so it is added to offset, not assigned.
            offset += result.end;
            break;
        // The value is refused but its end is known, so reading goes on after it. An error at 5 in
        // a value starting at 40 is reported at 45.
        case PrefixStatus::Invalid: {
            auto error = result.error;  // placed within the whole input
            error.offset += offset;
            model::json::locate(error, bytes);
            std::cout << "error: " << error.text() << '\n';
            offset += result.end;
            status = 1;
            break;
        }
        case PrefixStatus::Incomplete:
            // Blank space left at the end is a normal finish; this is the one exit that can return
            // success.
            if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) {
                std::cout << "error: the input ends inside a value\n";
                return 1;
            }
            return status;
        case PrefixStatus::Malformed: {
            auto error = result.error;
            error.offset += offset;
            model::json::locate(error, bytes);
            std::cout << "error: " << error.text() << " (not JSON; the rest is not read)\n";
            return 1;
        }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view usage = "usage: wire response|request|hero|squad|effect < values.json\n";
    if (argc != 2) {
        std::cerr << usage;
        return 2;
    }
    std::ios::sync_with_stdio(false);
    // Reads everything first, since show_all works on views into this string and it must outlive
    // them.
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const std::string_view type = argv[1];
    if (type == "response") return show_all<model::NetworkServerResponse>(input);
    if (type == "request") return show_all<model::NetworkClientRequest>(input);
    if (type == "hero") return show_all<model::Hero>(input);
    if (type == "squad") return show_all<model::Squad>(input);
    if (type == "effect") return show_all<model::AbilityEffect>(input);
    // An unknown type name exits with 2, like a wrong argument count, which keeps usage mistakes
    // apart from refused values.
    std::cerr << usage;
    return 2;
}
