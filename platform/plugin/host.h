// SPDX-License-Identifier: GPL-3.0-or-later
// A plug-in's side of the host services (zhost.h): each one looked up in the process that loaded
// the plug-in, and what the plug-in does where the host offers none. Built into every plug-in
// (static, hidden); needs nothing of the program.
#pragma once

#include <cstdint>

namespace platform::plugin {

// The process's export of that name (one of the ZHOST_ names), or null: the host offers no such
// service. Looked up anew on every call; callers that ask often keep the answer.
void* hostSymbol(const char* name);

// The host's message box (ZHOST_ values in and out), or ZHOST_ANSWER_NONE when the host has none
// or could not show it.
std::int32_t hostMessageBox(void* owner, const char* text, const char* caption, std::int32_t icon,
                            std::int32_t buttons);

// The host's message box; without one, "caption: text" on stderr and the answer that changes
// nothing (unattendedAnswer).
std::int32_t messageBoxOrStderr(void* owner, const char* text, const char* caption, std::int32_t icon,
                                std::int32_t buttons);

// The answer to a box nobody can see: Ok where that is the only button, else Cancel or No.
std::int32_t unattendedAnswer(std::int32_t buttons);

// Writes "caption: text" and a line end to stderr.
void messageToStderr(const char* text, const char* caption);

// Hands a tool dialog to the host's list; false when the host keeps none.
bool hostRegisterToolDialog(void* dialog);

// Tells the host of a ZHOST_WARNING_ about the file at `path` (the path of the call in progress);
// false when the host has no such service, and the plug-in then says nothing.
bool hostFileWarning(const char* path, std::int32_t kind, const char* text);

// The host's reduce dialog (zhost.h): ZHOST_ANSWER_OK with `colours` and `dither` as chosen,
// ZHOST_ANSWER_CANCEL, or ZHOST_ANSWER_NONE when the host has no such service or could not ask.
std::int32_t hostReduceDialog(void* owner, const char* text, std::int32_t* colours, std::int32_t* dither);

}  // namespace platform::plugin
