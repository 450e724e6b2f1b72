// The program's write batches (files.h); a plug-in builds platform/plugin/writebatch.cpp instead.
#include "platform/files.h"

namespace platform {

namespace {
int g_batchDepth = 0;  // open WriteBatch objects
}  // namespace

WriteBatch::WriteBatch() { ++g_batchDepth; }

WriteBatch::~WriteBatch() { --g_batchDepth; }

bool writeBatchOpen() { return g_batchDepth > 0; }

}  // namespace platform
