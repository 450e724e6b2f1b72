// The seam's default implementation, on Qt widgets.
#pragma once

#include "platform/dialogs.h"

namespace platform {
Dialogs& qtDialogs();
}
