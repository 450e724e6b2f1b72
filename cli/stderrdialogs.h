// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog seam of a program without windows: a message box becomes a line on standard error,
// prefixed with the file it concerns, and is answered with the choice that changes nothing, so a
// plug-in's box never waits for anyone. File, colour and folder dialogs are cancelled.
#pragma once

#include <optional>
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

    // The answer to a plug-in's offer to reduce an image of too many colours (--colours, --dither);
    // without one the offer is not answered and the plug-in takes its default.
    void setReduction(std::optional<platform::ReduceRequest> answer) { m_reduction = std::move(answer); }

    platform::Answer message(const platform::Message& m) override;
    platform::ReduceAnswer reduceColours(platform::ReduceRequest& request) override;
    bool openFile(platform::FileRequest&) override { return false; }
    bool saveFile(platform::FileRequest&) override { return false; }
    bool chooseColour(QWidget*, std::uint32_t&) override { return false; }
    bool chooseFolder(QWidget*, const std::string&, std::string&) override { return false; }
    void openUrl(const std::string&) override {}

private:
    std::string m_program;
    std::string m_file;
    int m_shown = 0;
    std::optional<platform::ReduceRequest> m_reduction;
    platform::Dialogs* m_previous = nullptr;
};

// The answer to a box with `buttons` that leaves everything as it is.
platform::Answer answerThatChangesNothing(platform::Buttons buttons);

}  // namespace cli
