// SPDX-License-Identifier: MIT
/* Services the program offers the plug-ins it loads, beyond the records of the two contracts.
 *
 * The program exports each service as a plain C function under the name given below. A plug-in
 * finds it at run time in the process that loaded it (on Linux dlsym(RTLD_DEFAULT, name)) and never
 * links against the program: in a host that offers a service the plug-in uses the host's, in any
 * other host (the name is not found) it does without, as each service says. A plug-in keeps working
 * with a program that lacks a service added later, and the program with a plug-in that uses none.
 *
 * C only; usable from C and C++. All functions are cdecl, called on the user-interface thread only.
 * Texts are UTF-8, NUL-terminated.
 */
#ifndef ZUBO_CONTRACT_ZHOST_H
#define ZUBO_CONTRACT_ZHOST_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZHOST_CALL __cdecl
#else
#define ZHOST_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Icons and button sets of a message box. */
enum {
    ZHOST_ICON_NONE = 0,
    ZHOST_ICON_INFORMATION = 1,
    ZHOST_ICON_WARNING = 2,
    ZHOST_ICON_ERROR = 3,
    ZHOST_ICON_QUESTION = 4
};
enum {
    ZHOST_BUTTONS_OK = 0,
    ZHOST_BUTTONS_OKCANCEL = 1,
    ZHOST_BUTTONS_YESNO = 2,
    ZHOST_BUTTONS_YESNOCANCEL = 3,
    ZHOST_BUTTONS_RETRYCANCEL = 4
};
/* The button the user chose. ZHOST_ANSWER_NONE: the host showed no box (the plug-in may show its own). */
enum {
    ZHOST_ANSWER_NONE = 0,
    ZHOST_ANSWER_OK = 1,
    ZHOST_ANSWER_CANCEL = 2,
    ZHOST_ANSWER_RETRY = 4,
    ZHOST_ANSWER_YES = 6,
    ZHOST_ANSWER_NO = 7
};

/* "ZHostMessageBox": shows a modal message box through the program's one dialog seam and returns
 * the answer. `owner` is the window the box belongs to (a tool passes its ToolCallbacks' Window) or
 * null; `text` and `caption` are UTF-8 (null reads as empty). An unknown icon counts as
 * ZHOST_ICON_NONE, an unknown button set as ZHOST_BUTTONS_OK.
 * Without it: the plug-in shows the message its own way (an image-file plug-in with no widget
 * library writes "caption: text" to stderr) and takes the answer that changes nothing. */
typedef int32_t(ZHOST_CALL* ZHostMessageBoxFn)(void* owner, const char* text, const char* caption,
                                               int32_t icon, int32_t buttons);
#define ZHOST_MESSAGE_BOX "ZHostMessageBox"

/* "ZHostRegisterToolDialog": a tool hands over a modeless dialog it just opened (a QWidget*, child
 * of the document window). The program closes it (deletes it at once) before it unloads the tools
 * and when its document closes; the dialog leaves the program's list by itself when destroyed. The
 * program may move the dialog, widen it and add to its caption the name of the document it acts on.
 * Without it: the tool closes its own open dialogs when its library is unloaded. */
typedef void(ZHOST_CALL* ZHostRegisterToolDialogFn)(void* dialog);
#define ZHOST_REGISTER_TOOL_DIALOG "ZHostRegisterToolDialog"

/* What an image-file plug-in tells the host about the file of its call in progress. */
enum {
    /* Load: the file ends before the image does. Load still returns nonzero with what the file
     * holds; the rest of the buffers stays as the host handed them. `text` may be null. */
    ZHOST_WARNING_TRUNCATED = 1,
    /* Save: the file could not be written and Save is about to return 0. `text` is the system's
     * text for the error (or the plug-in's own reason), the reason the host gives the user. */
    ZHOST_WARNING_WRITE_FAILED = 2,
    /* Load: the file holds more colours than an image has entries, and Load filled the buffers
     * with the image reduced to fewer (the user chose how, ZHostReduceDialog). `text` says what was
     * done ("65536 colours reduced to 256, dithering none"). The host opens it as a new image, not
     * as the file: saving it under the file's name would replace the original with less. */
    ZHOST_WARNING_REDUCED = 3,
    /* Load: the user declined to open the file (cancelled a question the plug-in asked); Load is
     * about to return 0. The host reports no failure of its own. `text` may be null. */
    ZHOST_WARNING_DECLINED = 4
};

/* "ZHostFileWarning": called by an image-file plug-in inside GetData, Load or Save, with the path
 * of that call, one ZHOST_WARNING_ value and a UTF-8 text (null reads as empty). The host keeps it
 * for that file and tells the user once the call has returned, in its own words (the program in a
 * message box, a command-line host on stderr), and may treat the file otherwise (a command-line
 * host writes nothing from a truncated file unless told to). A warning for another path, or
 * outside a call, is ignored; an unknown kind too.
 * Without it: the plug-in does as it did before the service existed: a truncated file loads with
 * no word, a failed save returns 0 with no reason. */
typedef void(ZHOST_CALL* ZHostFileWarningFn)(const char* path, int32_t kind, const char* text);
#define ZHOST_FILE_WARNING "ZHostFileWarning"

/* Ditherings a reduction to fewer colours offers. */
enum { ZHOST_DITHER_NONE = 0, ZHOST_DITHER_FLOYD_STEINBERG = 1, ZHOST_DITHER_ORDERED = 2 };

/* "ZHostReduceDialog": asks, through the program's one dialog seam, whether to reduce an image of
 * too many colours and how. `text` (UTF-8) says what the file holds; `colours` (in: the count
 * offered, out: the count chosen, 2 .. 256) and `dither` (in and out, a ZHOST_DITHER_ value) are the
 * choice. Returns ZHOST_ANSWER_OK (reduce as chosen), ZHOST_ANSWER_CANCEL (do not open the file) or
 * ZHOST_ANSWER_NONE (no dialog could be shown: the host has no windows, or no one to answer).
 * Without it, or on ZHOST_ANSWER_NONE: the plug-in reduces to 256 colours without dithering and
 * writes a line saying so on stderr. */
typedef int32_t(ZHOST_CALL* ZHostReduceDialogFn)(void* owner, const char* text, int32_t* colours,
                                                 int32_t* dither);
#define ZHOST_REDUCE_DIALOG "ZHostReduceDialog"

/* "ZHostBeginChange": a tool is about to change the image of `document` (its ToolCallbacks'
 * Document, after any GetActive) and asks for an undo step first, so that one undo takes back this
 * change alone. Called after the Refill, before the tool writes; a dialog calls it at each apply
 * that changes pixels, each apply being one step. During a stroke (Down, Drag, Up) the stroke has
 * one step, taken by the host before its Down or at the first call: further calls take none. The
 * ToolImage the tool holds stays valid: Bits and Dib still address the image being edited, and the
 * state before the change is kept aside.
 * Without it: the change joins the state before it in the host's history, as any change did. */
typedef void(ZHOST_CALL* ZHostBeginChangeFn)(void* document);
#define ZHOST_BEGIN_CHANGE "ZHostBeginChange"

#ifdef __cplusplus
}
#endif

#endif /* ZUBO_CONTRACT_ZHOST_H */
