// SPDX-License-Identifier: GPL-3.0-or-later
/* A test-only image-file plug-in whose GetInfo fills both 32-byte fields with no NUL at all, and
 * whose other exports refuse everything. The host must read no byte past either field. */
#include <string.h>
#include <zbi.h>

CONTRACT_EXPORT void CONTRACT_CALL GetInfo(FormatInfo* format) {
    memcpy(format->Extensions, ".NUL;.BMP;.ABC;.DEF;.GHI;.JKLMN", 32); /* exactly 32 bytes */
    memset(format->Description, 'D', sizeof format->Description);
}

CONTRACT_EXPORT int32_t CONTRACT_CALL GetData(const char* path, ImageInfo* info) {
    (void)path;
    (void)info;
    return 0;
}

CONTRACT_EXPORT int32_t CONTRACT_CALL Load(const char* path, ImageData* data) {
    (void)path;
    (void)data;
    return 0;
}

CONTRACT_EXPORT int32_t CONTRACT_CALL Save(const char* path, const ImageInfo* info, const ImageData* data) {
    (void)path;
    (void)info;
    (void)data;
    return 0;
}
