// Three axis values with the mask of those that changed: a stick position
// (x, y, z) or a speed triple (pan, tilt, zoom). Plain value; safe to copy.
#pragma once

#include <array>
#include <cstdint>

namespace vjm {

// Change-mask bits: 1 first value, 2 second, 4 third.
constexpr std::uint32_t kMaskFirst = 1;
constexpr std::uint32_t kMaskSecond = 2;
constexpr std::uint32_t kMaskThird = 4;

struct MoveValues {
    std::uint32_t changeMask = 0;
    std::array<std::int32_t, 3> value{};

    friend bool operator==(const MoveValues&, const MoveValues&) = default;
};

// The bits of the values that differ between a and b.
constexpr std::uint32_t ChangeMask(const std::array<std::int32_t, 3>& a,
                                   const std::array<std::int32_t, 3>& b) {
    return (a[0] != b[0] ? kMaskFirst : 0u) | (a[1] != b[1] ? kMaskSecond : 0u) |
           (a[2] != b[2] ? kMaskThird : 0u);
}

}  // namespace vjm
