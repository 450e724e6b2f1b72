// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripted_dialogs.h"

namespace testing_support {

// setDialogs returns the seam it replaces and the destructor puts that seam back, so nested
// instances must end in the reverse order of their making.
ScriptedDialogs::ScriptedDialogs() { m_previous = platform::setDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() { platform::setDialogs(m_previous); }

// With no answer scripted, the box is counted as unexpected and gets Ok when Ok is its only
// button, Cancel otherwise.
platform::Answer ScriptedDialogs::message(const platform::Message& m) {
    prompts.push_back({"message", m.owner, m.caption, m.text, m.icon, m.buttons, {}, {}});
    if (m_answers.empty()) {
        ++unexpected;
        return m.buttons == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::Cancel;
    }
    platform::Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

// Shared by openFile and saveFile, which differ only in the kind recorded; the request's path goes
// into the prompt's text.
bool ScriptedDialogs::file(const char* kind, platform::FileRequest& request) {
    prompts.push_back({kind, request.owner, request.caption, request.path, platform::Icon::None,
                       platform::Buttons::OkCancel, request.filter, request.defaultExt});
    if (m_files.empty()) {
        ++unexpected;
        return false;
    }
    FileAnswer a = m_files.front();
    m_files.pop_front();
    // An empty scripted path is a cancel, and the request is left untouched.
    if (a.path.empty()) return false;
    // Behave as the system's save dialog: picking another type sets the default extension, which is
    // appended to a name typed without one.
    if (request.typeChanged && a.filterIndex != request.filterIndex)
        request.defaultExt = request.typeChanged(a.filterIndex);
    request.path = a.path;
    request.filterIndex = a.filterIndex;
    // Only the part after the last '/' is checked for a dot, so with defaultExt "bmp" the answer
    // /t/a.b/pic becomes /t/a.b/pic.bmp, while /t/pic.png is kept.
    std::string::size_type slash = request.path.find_last_of('/');
    std::string name = slash == std::string::npos ? request.path : request.path.substr(slash + 1);
    if (!request.defaultExt.empty() && name.find('.') == std::string::npos)
        request.path += "." + request.defaultExt;
    // paths then holds just the one chosen file.
    request.paths = request.path;
    return true;
}

bool ScriptedDialogs::openFile(platform::FileRequest& request) { return file("open", request); }

bool ScriptedDialogs::saveFile(platform::FileRequest& request) { return file("save", request); }

bool ScriptedDialogs::chooseColour(QWidget* owner, std::uint32_t& colour) {
    prompts.push_back(
        {"colour", owner, {}, {}, platform::Icon::None, platform::Buttons::OkCancel, {}, {}, colour});
    if (m_colours.empty()) {
        ++unexpected;
        return false;
    }
    ColourAnswer a = m_colours.front();
    m_colours.pop_front();
    if (a.ok) colour = a.colour;
    return a.ok;
}

bool ScriptedDialogs::chooseFolder(QWidget* owner, const std::string& caption, std::string& folder) {
    prompts.push_back(
        {"folder", owner, caption, folder, platform::Icon::None, platform::Buttons::OkCancel, {}, {}});
    if (m_folders.empty()) {
        ++unexpected;
        return false;
    }
    FolderAnswer a = m_folders.front();
    m_folders.pop_front();
    if (a.ok) folder = a.folder;
    return a.ok;
}

// URLs are only listed: no prompt is recorded and none counts as unexpected.
void ScriptedDialogs::openUrl(const std::string& url) { urls.push_back(url); }

int ScriptedDialogs::runForm(QDialog& form) {
    prompts.push_back({"form", nullptr, {}, {}, platform::Icon::None, platform::Buttons::OkCancel, {}, {}});
    if (m_forms.empty()) {
        ++unexpected;
        return 0;  // as if cancelled
    }
    // The script is moved out and popped before it runs, so it may itself script or run further
    // forms.
    const std::function<int(QDialog&)> run = std::move(m_forms.front());
    m_forms.pop_front();
    return run(form);
}

platform::ReduceAnswer ScriptedDialogs::reduceColours(platform::ReduceRequest& request) {
    // Each request is copied as it arrived, before any answer changes it; an offer with no script
    // is not counted as unexpected.
    reductions.push_back(request);
    if (m_reduces.empty()) return platform::ReduceAnswer::NotShown;
    const ReduceScript next = m_reduces.front();
    m_reduces.pop_front();
    // Only Reduce writes colours and dither back; Cancel and NotShown leave the request as it was.
    if (next.answer == platform::ReduceAnswer::Reduce) {
        request.colours = next.colours;
        request.dither = next.dither;
    }
    return next.answer;
}

}  // namespace testing_support
