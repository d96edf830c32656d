// The text form of the public Uuid, through the platform's Guid text code.
#include "vjm/Uuid.h"

#include <cctype>

#include "platform/Guid.h"

namespace vjm {

static_assert(sizeof(Uuid) == sizeof(Guid));

std::string ToString(const Uuid& id, UuidBraces braces) {
    std::string text = GuidToString(Guid{id.data1, id.data2, id.data3, id.data4});
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return braces == UuidBraces::kWith ? "{" + text + "}" : text;
}

std::optional<Uuid> UuidFromString(std::string_view text) {
    const std::optional<Guid> guid = GuidFromString(text, /*allowBraces=*/true);
    if (!guid)
        return std::nullopt;
    return Uuid{guid->data1, guid->data2, guid->data3, guid->data4};
}

}  // namespace vjm
