/*
 * Turns the update service's JSON answer into a Manifest and checks its values before the worker
 * relies on them. parse_manifest() settles only the shape; check_manifest() must follow it, since
 * a parsed manifest may still hold bad digits or an impossible size.
 */
#include "game_state/update/manifest.hpp"

#include <algorithm>

#include "model/json.hpp"

namespace velmorin::game_state::update {

namespace {
// Reads into a local record and moves it over at the end, so `out` is unchanged when a field
// fails.
bool decode(const model::json::Value& v, Manifest& out, model::json::Error& error) {
    Manifest manifest;
    const model::json::FieldReader fields[] = {
        model::json::field("build_id", manifest.build_id),
        model::json::field("sha256", manifest.sha256),
        model::json::field("size", manifest.size),
    };
    if (!model::json::decode_record(v, "struct Manifest", fields, error)) return false;
    out = std::move(manifest);
    return true;
}
}  // namespace

engine::Result<Manifest> parse_manifest(std::string_view body) {
    model::json::Result<model::json::Value> parsed = model::json::parse(body);
    if (!parsed) return engine::unexpected(parsed.error().text());
    Manifest manifest;
    model::json::Error error;
    if (!decode(parsed.value(), manifest, error)) {
        // The decoder's error gets its place in the text from the original body before it is put
        // into words.
        model::json::locate(error, body);
        return engine::unexpected(error.text());
    }
    return manifest;
}

// Letters of either case pass, so comparisons of a digest have to ignore case.
bool is_hex_digits(std::string_view text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::optional<std::string> check_manifest(const Manifest& manifest) {
    if (!is_hex_digits(manifest.build_id, 32)) return "Invalid build ID in update manifest";
    if (!is_hex_digits(manifest.sha256, 64)) return "Invalid checksum in update manifest";
    // The lower bound also keeps the worker's percentage, count * 100 / size, from dividing by
    // zero.
    if (manifest.size < 1 || manifest.size > max_update_size) return "Invalid executable size in update manifest";
    return std::nullopt;
}

}  // namespace velmorin::game_state::update
