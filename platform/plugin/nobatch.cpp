// Write batches for a plug-in that takes no part in the program's: there is never one, so every
// file is written aside, flushed and renamed over its target.
#include "platform/files.h"

namespace platform {

bool writeBatchOpen() { return false; }

}  // namespace platform
