/*
 * Turns what a node reports about itself into stable GUIDs. IdentityKey joins ids, place and name
 * into one text and InstanceGuidFor hashes it, so changing the key's format or the hash changes
 * every instance GUID. ProductGuidFor packs the ids without hashing.
 */
#include "devicelibs/evdev/DeviceIdentity.h"

#include <cstdio>

namespace vjm::evdev {
namespace {

// FNV-1a, 128 bits.
unsigned __int128 Hash128(const std::string& text) {
    const unsigned __int128 prime =
        (static_cast<unsigned __int128>(0x0000000001000000ull) << 64) | 0x000000000000013Bull;
    unsigned __int128 hash =
        (static_cast<unsigned __int128>(0x6c62272e07bb0142ull) << 64) | 0x62b821756295c58dull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= prime;
    }
    return hash;
}

}  // namespace

std::string IdentityKey(const DeviceCapabilities& caps, const std::string& node) {
    char ids[32];
    std::snprintf(ids, sizeof ids, "%04x:%04x:%04x", caps.bustype, caps.vendor, caps.product);
    // When only the node path is left, the key changes if the device returns under another node
    // number.
    const std::string& place = !caps.phys.empty()   ? caps.phys
                               : !caps.uniq.empty() ? caps.uniq
                                                    : node;
    return std::string("evdev|") + ids + "|" + place + "|" + caps.name;
}

Guid InstanceGuidFor(const std::string& identityKey, int ordinal) {
    // Ordinal 0 hashes the bare key, ordinal 2 the key followed by "#2".
    const unsigned __int128 hash =
        Hash128(ordinal > 0 ? identityKey + "#" + std::to_string(ordinal) : identityKey);
    const auto high = static_cast<std::uint64_t>(hash >> 64);
    const auto low = static_cast<std::uint64_t>(hash);
    Guid guid;
    guid.data1 = static_cast<std::uint32_t>(high >> 32);
    guid.data2 = static_cast<std::uint16_t>(high >> 16);
    // Marked as an RFC 9562 version 8 (vendor-specific) UUID.
    guid.data3 = static_cast<std::uint16_t>((high & 0x0FFF) | 0x8000);
    for (int i = 0; i < 8; ++i) guid.data4[i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    // Sets the top two bits to 10, the UUID variant: 0xFF becomes 0xBF.
    guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3F) | 0x80);
    return guid;
}

Guid ProductGuidFor(const DeviceCapabilities& caps) {
    Guid guid;
    // Product 0x1234 and vendor 0xABCD give 0x1234ABCD. The cast keeps the shift unsigned.
    guid.data1 = (static_cast<std::uint32_t>(caps.product) << 16) | caps.vendor;
    guid.data4 = {0x00, 0x00, 'P', 'I', 'D', 'V', 'I', 'D'};
    return guid;
}

}  // namespace vjm::evdev
