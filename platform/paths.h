// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932 (Shift_JIS) text and the path helpers that respect it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Conversions between code page 932 and UTF-8. Bytes that do not convert become U+FFFD (to UTF-8)
// or '?' (to 932); neither call fails.
std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);

// True when `c` starts a two-byte character in code page 932.
inline bool isSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Path text rules. Windows: code page 932 bytes, separators '\\' (and ':' after a drive), a trail byte
// 0x5C is never a separator. Posix: UTF-8 (a multi-byte character never holds '/'), separator '/'.
enum class PathStyle { Windows, Posix };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The name after the last separator.
std::string fileNamePart(std::string_view path, PathStyle style = kNativePathStyle);
// From the last '.' of the name part to the end, dot included; empty when the name has no dot.
std::string extensionPart(std::string_view path, PathStyle style = kNativePathStyle);
// The path with its extension replaced by `ext` (dot included), or `ext` appended when it has none.
std::string replaceExtension(std::string_view path, std::string_view ext, PathStyle style = kNativePathStyle);
// The folder part: up to the last separator (or drive ':'), without it unless it is the root: in the
// Windows style the '\' stays when it follows ':' or another '\' ("C:\zubo.exe" gives "C:\",
// "C:\Tools\zubo.exe" gives "C:\Tools"); in the Posix style "/zubo" gives "/". Empty without a separator.
std::string folderPart(std::string_view path, PathStyle style = kNativePathStyle);
// folder + separator + name (no doubled separator); just `name` when `folder` is empty.
std::string joinPath(std::string_view folder, std::string_view name, PathStyle style = kNativePathStyle);
// ASCII upper case, leaving the bytes of two-byte characters alone in the Windows style.
std::string upperAscii(std::string_view text, PathStyle style = kNativePathStyle);

// The running program's full path (UTF-8).
std::string programPath();

}  // namespace platform
