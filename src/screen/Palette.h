#pragma once

#include <array>
#include <cstdint>

namespace qx {

struct Rgb {
  std::uint8_t red, green, blue;
};

// The standard 16-colour palette; entry k is colour number k.
inline constexpr std::array<Rgb, 16> standardPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

}  // namespace qx
