// Variant and its conversion (ChangeType).
//
// The Variant is part of the public API; this header makes it available to the
// library's own code under the platform folder, where the conversion lives.
#pragma once

#include "vjm/Variant.h"
