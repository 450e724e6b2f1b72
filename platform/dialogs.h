// SPDX-License-Identifier: GPL-3.0-or-later
// The one seam for every message box and modal dialog, in the program and in the plug-ins.
// The default implementation (qtdialogs.cpp, in the widget library zplatformwidgets) uses Qt; tests
// install their own and answer from a script. The seam itself needs no widget library: zubo-cli and
// the document layer use it without one. Its state lives in the shared zplatform library; plug-ins
// reach it through the host services it exports (hostservices.cpp), so their boxes pass through it too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace platform {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

// One message box. Texts are UTF-8.
struct Message {
    QWidget* owner = nullptr;  // null: no owner window
    std::string caption;
    std::string text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// A file dialog. `filter` is "Description|pattern;pattern|Description|pattern..." as the file hosts
// build it; `filterIndex` counts its entries from 1 and is updated to the one the user chose.
struct FileRequest {
    QWidget* owner = nullptr;
    std::string caption;
    std::string filter;
    int filterIndex = 1;
    std::string defaultExt;    // without dot; appended when the typed name has none
    std::string folder;        // initial folder, may be empty
    std::string path;          // in: initial name; out: the chosen path (UTF-8)
    bool mustExist = false;    // open dialogs
    bool multiSelect = false;  // open dialogs: paths lands in `paths`
    std::string paths;         // chosen paths joined by '\n' when multiSelect
    // Save dialogs: called when the user picks another file type (1-based index); the text it returns
    // becomes the default extension. Like the system dialog, the default extension is appended to a
    // chosen name that has none.
    std::function<std::string(int filterIndex)> typeChanged;
};

// The question an image-file plug-in asks about an image of more colours than an image holds.
enum class Dither { None, FloydSteinberg, Ordered };
struct ReduceRequest {
    QWidget* owner = nullptr;
    std::string text;              // what the file holds (UTF-8)
    int colours = 256;             // in: the count offered; out: the count chosen, 2 .. 256
    Dither dither = Dither::None;  // in and out
};
enum class ReduceAnswer { Reduce, Cancel, NotShown };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message& m) = 0;
    // true when the user confirmed; request.path (and filterIndex) then hold the choice.
    virtual bool openFile(FileRequest& request) = 0;
    virtual bool saveFile(FileRequest& request) = 0;
    // `colour` is 0x00BBGGRR in and out; true when the user confirmed.
    virtual bool chooseColour(QWidget* owner, std::uint32_t& colour) = 0;
    // `folder` is the initial folder in and the chosen one out; true when the user confirmed.
    virtual bool chooseFolder(QWidget* owner, const std::string& caption, std::string& folder) = 0;
    // Opens a web or mail address with the desktop's default handler.
    virtual void openUrl(const std::string& url) = 0;
    // Runs one of the program's own modal forms until it closes; returns its result (QDialog::Accepted
    // is 1, Rejected 0). Without windows no form can be shown: the default declines with 0.
    virtual int runForm(QDialog& form);
    // Asks whether and how to reduce an image to fewer colours. Without windows nothing can be
    // asked: the default answers NotShown, and the plug-in takes its own default.
    virtual ReduceAnswer reduceColours(ReduceRequest& request);
};

// The implementation in force: the default one unless a test installed its own.
Dialogs& dialogs();
// Installs `d` (not owned) and returns the previous one; null restores the default.
Dialogs* setDialogs(Dialogs* d);

// The default: the Qt implementation, which the widget library sets here as it is loaded. A process
// without that library gets one that writes each message to standard error, answers it with what
// changes nothing, and declines every other dialog.
void setDefaultDialogs(Dialogs* d);

// Shorthand for dialogs().message({...}).
Answer messageBox(QWidget* owner, const std::string& text, const std::string& caption, Icon icon = Icon::None,
                  Buttons buttons = Buttons::Ok);

// The application title, used as the caption of the program's plain boxes ("ZUBO").
const std::string& applicationTitle();
void setApplicationTitle(const std::string& title);

}  // namespace platform
