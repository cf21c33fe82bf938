#pragma once
// Logging for the engine and the game: records carry a module-path target
// ("velmorin::network", "engine::render"), a filter decides what is written,
// and tests can capture records.
#include <fmt/core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

// The framework's own diagnostics; a program may switch them off.
inline constexpr std::string_view diagnostic_target = "engine::diagnostic";

std::string_view level_name(Level level);

struct Directive {
    std::string target;  // empty: every target
    Level level = Level::Warn;
};

// A filter is a list of directives; the longest target prefix that matches wins.
struct Filter {
    std::vector<Directive> directives;
    Level level_for(std::string_view target) const;
};

// Parses "warn", "info,velmorin::network=debug", "off". Unknown words are
// skipped, with a note returned in `errors`.
Filter parse_filter(std::string_view text, std::vector<std::string>* errors = nullptr);

enum class Style : std::uint8_t { Auto, Always, Never };
Style parse_style(std::string_view value);

// Replaces the filter in force. Until this is called everything at warn and
// above is written.
void set_filter(Filter filter);
// Adds (or replaces) one directive, e.g. the program's own target at trace.
void set_target_level(std::string_view target, Level level);
void set_style(Style style);
// Reads the filter from `filter_variable` (default "warn") and the style from
// `style_variable` (default "always").
void init_from_env(const char* filter_variable = "VELMORIN_LOG", const char* style_variable = "VELMORIN_LOG_STYLE");

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message);

struct Record {
    Level level;
    std::string target;
    std::string message;
};

// While alive, records that pass the filter are also kept here; with
// `quiet`, they are not written to standard error. With `everything`, the
// filter is opened to trace for the capture's lifetime.
class CaptureLogs {
public:
    explicit CaptureLogs(bool everything = true, bool quiet = true);
    ~CaptureLogs();
    CaptureLogs(const CaptureLogs&) = delete;
    CaptureLogs& operator=(const CaptureLogs&) = delete;

    std::vector<Record> records() const;
    // Number of records whose message contains `text` (and, when given, has `level`).
    std::size_t count(std::string_view text) const;
    std::size_t count(Level level, std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear();

private:
    std::unique_ptr<std::vector<Record>> records_;
    Filter saved_filter_;
    bool restore_filter_;
};

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (enabled(Level::Error, target)) write(Level::Error, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (enabled(Level::Warn, target)) write(Level::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (enabled(Level::Info, target)) write(Level::Info, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (enabled(Level::Debug, target)) write(Level::Debug, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    if (enabled(Level::Trace, target)) write(Level::Trace, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace engine::log
