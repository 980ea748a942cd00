/*
 * Packs colours with red in the low byte, green in the next and blue in the third, leaving the top
 * byte zero.
 */
#pragma once

#include <cstdint>

namespace ticker {

/// A colour as the 32-bit value r + 256 g + 65536 b.
using Colour = std::uint32_t;

constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // rgb(1, 2, 3) gives 1 + 512 + 196608 = 197121.
    return static_cast<Colour>(r) + 256u * g + 65536u * b;
}
constexpr std::uint8_t redOf(Colour c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t greenOf(Colour c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t blueOf(Colour c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

inline constexpr Colour kWhite = rgb(255, 255, 255);
inline constexpr Colour kBlack = rgb(0, 0, 0);

} // namespace ticker
