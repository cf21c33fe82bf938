/*
 * Holds a colour with its encoding and converts it either way between sRGB and linear. The
 * conversions look at the stored space first, so a colour already in the wanted space passes
 * through unchanged.
 */
#pragma once
// A colour remembers the space it was made in; the renderer works in linear.
#include <glm/vec4.hpp>

#include <cmath>

namespace engine {

struct Color {
    enum class Space : unsigned char { Srgb, Linear };
    Space space = Space::Srgb;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    static constexpr Color srgb(float r, float g, float b, float a = 1.0f) { return {Space::Srgb, r, g, b, a}; }
    static constexpr Color linear(float r, float g, float b, float a = 1.0f) { return {Space::Linear, r, g, b, a}; }
    static constexpr Color white() { return srgb(1, 1, 1); }
    static constexpr Color black() { return srgb(0, 0, 0); }
    static constexpr Color transparent() { return srgb(0, 0, 0, 0); }

    // The space is compared too: sRGB white and linear white differ here although both convert to
    // the same values.
    friend bool operator==(const Color&, const Color&) = default;
};

// For example, 0.5 becomes about 0.214. Zero and negative values come back as they are, and values
// above 1 follow the same curve.
inline float srgb_to_linear(float c) {
    if (c <= 0.0f) return c;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline float linear_to_srgb(float c) {
    if (c <= 0.0f) return c;
    // The two pieces meet at the limit: 0.0031308 * 12.92 is about 0.04045, the threshold of the
    // opposite conversion.
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Alpha is never encoded.
inline glm::vec4 to_linear(const Color& c) {
    if (c.space == Color::Space::Linear) return {c.r, c.g, c.b, c.a};
    return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a};
}
inline glm::vec4 to_srgb(const Color& c) {
    if (c.space == Color::Space::Srgb) return {c.r, c.g, c.b, c.a};
    return {linear_to_srgb(c.r), linear_to_srgb(c.g), linear_to_srgb(c.b), c.a};
}

}  // namespace engine
