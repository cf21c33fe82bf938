#include "util/stop.hpp"

#include <cstdio>
#include <cstdlib>

namespace velmorin::util {

void stop_program(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace velmorin::util
