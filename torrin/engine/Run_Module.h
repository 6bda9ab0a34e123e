#pragma once
// Starting the user code on the part.

#include "Link.h"

namespace torrin {

// Starts the user code at RunAddress.
bool RunUserCode(Link& link);

}  // namespace torrin
