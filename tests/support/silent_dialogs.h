// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog seam that shows nothing and never waits: every box is answered OK and counted, every
// file, colour or folder dialog is cancelled. For benchmarks and fuzz targets, which raise boxes only
// on refusals and must not stop there; tests that check what is asked use ScriptedDialogs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dialogs.h"

namespace testing_support {

class SilentDialogs : public platform::Dialogs {
public:
    // `echo`: also print each box on stderr (a benchmark should raise none, and says so when it does).
    explicit SilentDialogs(bool echo = false) : m_echo(echo) { m_previous = platform::setDialogs(this); }
    ~SilentDialogs() override { platform::setDialogs(m_previous); }
    SilentDialogs(const SilentDialogs&) = delete;
    SilentDialogs& operator=(const SilentDialogs&) = delete;

    platform::Answer message(const platform::Message& m) override {
        if (m_echo) std::fprintf(stderr, "message box: %s: %s\n", m.caption.c_str(), m.text.c_str());
        ++boxes;
        return platform::Answer::Ok;
    }
    bool openFile(platform::FileRequest&) override { return false; }
    bool saveFile(platform::FileRequest&) override { return false; }
    bool chooseColour(QWidget*, std::uint32_t&) override { return false; }
    bool chooseFolder(QWidget*, const std::string&, std::string&) override { return false; }
    void openUrl(const std::string&) override {}
    // An image of too many colours is reduced as offered, without a word.
    platform::ReduceAnswer reduceColours(platform::ReduceRequest&) override {
        ++reductions;
        return platform::ReduceAnswer::Reduce;
    }

    int boxes = 0;
    int reductions = 0;

private:
    bool m_echo;
    platform::Dialogs* m_previous = nullptr;
};

}  // namespace testing_support
