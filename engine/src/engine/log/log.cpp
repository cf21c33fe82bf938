/*
 * Filters log records by target and level, then formats them to standard error and copies them to
 * active captures. All of it works on one process-wide Logger, whose mutex guards the filter,
 * style and capture list. The logging templates in the header ask enabled() first and call write()
 * only if it agrees; write() itself applies no filter. A CaptureLogs registers its own buffer with
 * the Logger for its lifetime and may swap the filter meanwhile.
 */
#include "engine/log/log.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

namespace engine::log {
namespace {

// Hold `mutex` for every member except max_level, which enabled() reads without it.
struct Logger {
    std::mutex mutex;
    Filter filter{{Directive{"", Level::Warn}}};
    Style style = Style::Always;
    // Borrowed pointers to buffers owned by CaptureLogs objects; each is taken out by its owner's
    // destructor before the buffer is freed.
    std::vector<std::vector<Record>*> captures;
    bool quiet = false;
    // Upper bound of every directive's level: a cheap first test.
    std::atomic<Level> max_level{Level::Warn};
};

// A function-local static is built on first use, with thread-safe initialisation, so code that
// logs during static initialisation finds a ready Logger.
Logger& logger() {
    static Logger instance;
    return instance;
}

// Call with the mutex held after every change to the filter; a stale, too low bound would make
// enabled() reject records that the filter admits. An empty directive list gives Off, which
// rejects everything. Relaxed order is enough because the bound guards no other data: the exact
// decision is taken under the mutex.
void refresh_max_level(Logger& l) {
    Level max = Level::Off;
    for (const Directive& d : l.filter.directives) max = std::max(max, d.level);
    l.max_level.store(max, std::memory_order_relaxed);
}

std::optional<Level> parse_level(std::string_view word) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "off") return Level::Off;
    if (lower == "error") return Level::Error;
    if (lower == "warn" || lower == "warning") return Level::Warn;
    if (lower == "info") return Level::Info;
    if (lower == "debug") return Level::Debug;
    if (lower == "trace") return Level::Trace;
    return std::nullopt;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Auto asks about standard error, the stream write() uses, and does so for each line rather than
// once.
bool use_colour(Style style) {
    switch (style) {
        case Style::Always: return true;
        case Style::Never: return false;
        case Style::Auto: return isatty(STDERR_FILENO) != 0;
    }
    return false;
}

std::string_view level_colour(Level level) {
    switch (level) {
        case Level::Error: return "\x1b[31m";
        case Level::Warn: return "\x1b[33m";
        case Level::Info: return "\x1b[32m";
        case Level::Debug: return "\x1b[34m";
        case Level::Trace: return "\x1b[36m";
        case Level::Off: break;
    }
    return "";
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Off: return "OFF";
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "?";
}

// Matches plain text prefixes, not whole path segments, so "engine::render" also covers
// "engine::renderer". With {"", Info} and {"velmorin::network", Debug}, the target
// "velmorin::network::tcp" gets Debug because 17 characters beat 0, and "engine::app" gets Info.
// If nothing matches, the result is Off.
Level Filter::level_for(std::string_view target) const {
    Level level = Level::Off;
    std::size_t best = 0;
    bool matched = false;
    for (const Directive& d : directives) {
        // substr clamps to the target's length, so a target shorter than the directive simply
        // compares unequal.
        if (target.substr(0, d.target.size()) != d.target) continue;
        // Later directives win ties, so a directive set after the filter overrides it.
        if (!matched || d.target.size() >= best) {
            best = d.target.size();
            level = d.level;
            matched = true;
        }
    }
    return level;
}

// Splits at commas and keeps the order, which matters for ties in level_for. "info,
// velmorin::network=debug" becomes {"", Info} followed by {"velmorin::network", Debug}. Text with
// no usable entry returns an empty filter, which admits nothing.
Filter parse_filter(std::string_view text, std::vector<std::string>* errors) {
    Filter filter;
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view part = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (part.empty()) continue;
        std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) {
            if (auto level = parse_level(part)) {
                filter.directives.push_back({"", *level});
            } else {
                // A bare word that is not a level names a target at trace.
                filter.directives.push_back({std::string(part), Level::Trace});
            }
            continue;
        }
        std::string_view target = trim(part.substr(0, eq));
        std::string_view word = trim(part.substr(eq + 1));
        if (auto level = parse_level(word)) {
            filter.directives.push_back({std::string(target), *level});
        } else if (errors) {
            // Only an entry with '=' can be reported; the entry is dropped either way, and
            // silently when `errors` is null.
            errors->push_back("invalid logging level '" + std::string(word) + "' for '" + std::string(target) + "'");
        }
    }
    return filter;
}

// Exact, lower-case match, unlike parse_level; any other text means Auto.
Style parse_style(std::string_view value) {
    if (value == "always") return Style::Always;
    if (value == "never") return Style::Never;
    return Style::Auto;
}

void set_filter(Filter filter) {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    l.filter = std::move(filter);
    refresh_max_level(l);
}

void set_target_level(std::string_view target, Level level) {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    auto& ds = l.filter.directives;
    // Removes each directive with exactly this target before appending the new one, so repeated
    // calls do not make the list grow. Longer prefixes stay and still win for their own targets.
    ds.erase(std::remove_if(ds.begin(), ds.end(), [&](const Directive& d) { return d.target == target; }), ds.end());
    ds.push_back({std::string(target), level});
    refresh_max_level(l);
}

void set_style(Style style) {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    l.style = style;
}

void init_from_env(const char* filter_variable, const char* style_variable) {
    const char* filter_text = std::getenv(filter_variable);
    std::vector<std::string> errors;
    Filter filter = parse_filter(filter_text ? filter_text : "warn", &errors);
    // Reached when the variable is set but empty or holds only invalid entries; without it the
    // program would log nothing. An explicit "off" does produce a directive, so it is respected.
    if (filter.directives.empty()) filter.directives.push_back({"", Level::Warn});
    set_filter(std::move(filter));
    const char* style = std::getenv(style_variable);
    set_style(style ? parse_style(style) : Style::Always);
    // Written last so that the notes use the chosen style, and straight through write(), so they
    // appear even when the new filter would hide warnings.
    for (const std::string& e : errors) write(Level::Warn, "engine::log", e);
}

bool enabled(Level level, std::string_view target) {
    Logger& l = logger();
    // Rejects most disabled records without locking. Off needs its own test because it is 0 and
    // would pass any `<=` comparison.
    if (level == Level::Off || level > l.max_level.load(std::memory_order_relaxed)) return false;
    std::lock_guard lock(l.mutex);
    return level <= l.filter.level_for(target);
}

// The mutex is held until the line is out, so lines from different threads do not interleave. It
// is not recursive: nothing called in here may log.
void write(Level level, std::string_view target, std::string_view message) {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    for (auto* capture : l.captures) capture->push_back({level, std::string(target), std::string(message)});
    if (l.quiet && !l.captures.empty()) return;

    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    std::string line;
    // The 48 covers the fixed parts: bracket, 20-character stamp, space, two colour codes (5 + 4),
    // the padded name (6), "] " and the newline make 40.
    line.reserve(message.size() + target.size() + 48);
    line += '[';
    line += stamp;
    line += ' ';
    bool colour = use_colour(l.style);
    if (colour) line += level_colour(level);
    std::string_view name = level_name(level);
    line += name;
    if (colour) line += "\x1b[0m";
    // Pads the name to six columns: WARN gets two spaces, ERROR one. A level name longer than six
    // would make this unsigned count wrap.
    line.append(6 - name.size(), ' ');
    line += target;
    line += "] ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The buffer lives on the heap, so the pointer given to the Logger stays fixed. `quiet` overwrites
// the shared flag for all live captures. Captures made with `everything` must end in reverse order
// of creation, since each restores the filter it found; a filter set during such a capture is lost
// when it ends.
CaptureLogs::CaptureLogs(bool everything, bool quiet)
    : records_(std::make_unique<std::vector<Record>>()), restore_filter_(everything) {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    l.captures.push_back(records_.get());
    l.quiet = quiet;
    if (everything) {
        saved_filter_ = l.filter;
        l.filter = Filter{{Directive{"", Level::Trace}}};
        refresh_max_level(l);
    }
}

CaptureLogs::~CaptureLogs() {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    // Unregisters under the mutex before the member buffer is destroyed, so no write() can reach a
    // freed vector.
    l.captures.erase(std::remove(l.captures.begin(), l.captures.end(), records_.get()), l.captures.end());
    if (l.captures.empty()) l.quiet = false;
    if (restore_filter_) {
        l.filter = saved_filter_;
        refresh_max_level(l);
    }
}

// Returns a copy made under the mutex, so callers, including both count() overloads, can walk it
// while other threads keep logging.
std::vector<Record> CaptureLogs::records() const {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    return *records_;
}

std::size_t CaptureLogs::count(std::string_view text) const {
    std::size_t n = 0;
    for (const Record& r : records())
        if (r.message.find(text) != std::string::npos) ++n;
    return n;
}

std::size_t CaptureLogs::count(Level level, std::string_view text) const {
    std::size_t n = 0;
    for (const Record& r : records())
        if (r.level == level && r.message.find(text) != std::string::npos) ++n;
    return n;
}

void CaptureLogs::clear() {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    records_->clear();
}

}  // namespace engine::log
