// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog seam of a program without windows: a message box becomes a line on standard error,
// prefixed with the file it concerns, and is answered with the choice that changes nothing, so a
// plug-in's box never waits for anyone. File, colour and folder dialogs are cancelled.
#pragma once

#include <string>

#include "platform/dialogs.h"

namespace cli {

class StderrDialogs : public platform::Dialogs {
public:
    explicit StderrDialogs(std::string program);  // installs itself
    ~StderrDialogs() override;                    // restores the previous seam
    StderrDialogs(const StderrDialogs&) = delete;
    StderrDialogs& operator=(const StderrDialogs&) = delete;

    // The file the next boxes concern ("" for none); see FileScope.
    void setFile(const std::string& file) { m_file = file; }
    const std::string& file() const { return m_file; }
    // How many boxes were written so far: a caller that sees this grow knows the plug-in has
    // already said what went wrong.
    int shown() const { return m_shown; }

    platform::Answer message(const platform::Message& m) override;
    bool openFile(platform::FileRequest&) override { return false; }
    bool saveFile(platform::FileRequest&) override { return false; }
    bool chooseColour(QWidget*, std::uint32_t&) override { return false; }
    bool chooseFolder(QWidget*, const std::string&, std::string&) override { return false; }
    void openUrl(const std::string&) override {}

private:
    std::string m_program;
    std::string m_file;
    int m_shown = 0;
    platform::Dialogs* m_previous = nullptr;
};

// The answer to a box with `buttons` that leaves everything as it is.
platform::Answer answerThatChangesNothing(platform::Buttons buttons);

}  // namespace cli
