// Write batches as a plug-in sees them (files.h): the program's, through the host services.
#include "platform/files.h"
#include "platform/plugin/host.h"

namespace platform {

bool writeBatchOpen() { return plugin::hostWriteBatchOpen(); }

}  // namespace platform
