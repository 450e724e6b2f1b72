// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog seam for tests: records every prompt and answers from a script.
// An unexpected prompt (script empty) is recorded and answered with Cancel, and `unexpected` counts it,
// so a test can fail on it without a modal box ever opening.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace testing_support {

struct RecordedPrompt {
    std::string kind;  // "message", "open", "save", "colour", "folder", "url", "form"
    QWidget* owner = nullptr;
    std::string caption;
    std::string text;
    platform::Icon icon = platform::Icon::None;
    platform::Buttons buttons = platform::Buttons::Ok;
    std::string filter;        // file dialogs
    std::string defaultExt;    // file dialogs
    std::uint32_t colour = 0;  // colour dialogs: the colour it opened with
};

class ScriptedDialogs : public platform::Dialogs {
public:
    // Installs itself on construction and restores the previous seam on destruction.
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers for the next message boxes, in order.
    void answer(platform::Answer a) { m_answers.push_back(a); }
    // The next file dialog returns `path` (with `filterIndex`), or is cancelled when `path` is empty.
    void answerFile(const std::string& path, int filterIndex = 1) { m_files.push_back({path, filterIndex}); }
    void answerColour(bool ok, std::uint32_t colour) { m_colours.push_back({ok, colour}); }
    void answerFolder(bool ok, const std::string& folder) { m_folders.push_back({ok, folder}); }
    // The next form is handed to `run` instead of being shown; its result is the form's.
    void answerForm(std::function<int(QDialog&)> run) { m_forms.push_back(std::move(run)); }
    // The next offer to reduce an image's colours gets `a`, with `colours` and `dither` for Reduce.
    // An offer with no answer scripted is answered NotShown, as by a host without windows (the
    // plug-in then takes its default); each offer's request is kept in `reductions` either way.
    void answerReduce(platform::ReduceAnswer a, int colours = 256,
                      platform::Dither dither = platform::Dither::None) {
        m_reduces.push_back({a, colours, dither});
    }
    std::vector<platform::ReduceRequest> reductions;

    std::vector<RecordedPrompt> prompts;
    std::vector<std::string> urls;
    int unexpected = 0;

    platform::Answer message(const platform::Message& m) override;
    bool openFile(platform::FileRequest& request) override;
    bool saveFile(platform::FileRequest& request) override;
    bool chooseColour(QWidget* owner, std::uint32_t& colour) override;
    bool chooseFolder(QWidget* owner, const std::string& caption, std::string& folder) override;
    void openUrl(const std::string& url) override;
    int runForm(QDialog& form) override;
    platform::ReduceAnswer reduceColours(platform::ReduceRequest& request) override;

private:
    bool file(const char* kind, platform::FileRequest& request);
    struct FileAnswer {
        std::string path;
        int filterIndex;
    };
    struct ColourAnswer {
        bool ok;
        std::uint32_t colour;
    };
    struct FolderAnswer {
        bool ok;
        std::string folder;
    };
    std::deque<platform::Answer> m_answers;
    std::deque<FileAnswer> m_files;
    std::deque<ColourAnswer> m_colours;
    std::deque<FolderAnswer> m_folders;
    std::deque<std::function<int(QDialog&)>> m_forms;
    struct ReduceScript {
        platform::ReduceAnswer answer;
        int colours;
        platform::Dither dither;
    };
    std::deque<ReduceScript> m_reduces;
    platform::Dialogs* m_previous = nullptr;
};

}  // namespace testing_support
