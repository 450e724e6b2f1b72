// SPDX-License-Identifier: GPL-3.0-or-later
// The four exports of an image-file plug-in around its own functions. GetInfo writes the two texts
// (byte arrays, NUL included); no exception leaves GetData, Load or Save: each answers "failed",
// GetData after calling `forget()` so that no half-examined file is kept for a Load.
#pragma once

#include <zbi.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

// clang-format off
#define ZUBO_IMAGE_FILE_EXPORTS(extensions, description, getData, load, save, forget)             \
    CONTRACT_EXPORT void CONTRACT_CALL GetInfo(FormatInfo* format) {                                \
        static_assert(sizeof extensions <= sizeof(FormatInfo::Extensions));                         \
        static_assert(sizeof description <= sizeof(FormatInfo::Description));                      \
        if (!format) return;                                                                        \
        std::memset(format, 0, sizeof *format);                                                     \
        std::memcpy(format->Extensions, extensions, sizeof extensions);                             \
        std::memcpy(format->Description, description, sizeof description);                         \
    }                                                                                               \
    CONTRACT_EXPORT std::int32_t CONTRACT_CALL GetData(const char* path, ImageInfo* info) {        \
        try {                                                                                       \
            return getData(path, info);                                                             \
        } catch (...) {                                                                             \
            forget();                                                                               \
            return 0;                                                                               \
        }                                                                                           \
    }                                                                                               \
    CONTRACT_EXPORT std::int32_t CONTRACT_CALL Load(const char* path, ImageData* data) {           \
        try {                                                                                       \
            return load(path, data);                                                                \
        } catch (...) {                                                                             \
            return 0;                                                                               \
        }                                                                                           \
    }                                                                                               \
    CONTRACT_EXPORT std::int32_t CONTRACT_CALL Save(const char* path, const ImageInfo* info,       \
                                                    const ImageData* data) {                        \
        try {                                                                                       \
            return save(path, info, data);                                                          \
        } catch (...) {                                                                             \
            return 0;                                                                               \
        }                                                                                           \
    }                                                                                               \
    static_assert(std::is_same_v<decltype(&GetInfo), GetInfoFn>);                                   \
    static_assert(std::is_same_v<decltype(&GetData), GetDataFn>);                                   \
    static_assert(std::is_same_v<decltype(&Load), LoadFn>);                                         \
    static_assert(std::is_same_v<decltype(&Save), SaveFn>)
// clang-format on
