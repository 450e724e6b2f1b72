// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/stderrdialogs.h"

#include <cstdio>

namespace cli {

// Plain Ok boxes can only answer Ok, yes/no boxes get No, and every box that offers Cancel gets
// Cancel; the return after the switch covers a value outside the listed buttons.
platform::Answer answerThatChangesNothing(platform::Buttons buttons) {
    switch (buttons) {
        case platform::Buttons::Ok:
            return platform::Answer::Ok;
        case platform::Buttons::YesNo:
            return platform::Answer::No;
        case platform::Buttons::OkCancel:
        case platform::Buttons::YesNoCancel:
        case platform::Buttons::RetryCancel:
            return platform::Answer::Cancel;
    }
    return platform::Answer::Cancel;
}

// Installing in the constructor and restoring the replaced seam in the destructor makes the seam
// follow the object's lifetime, so nested instances must end in reverse order.
StderrDialogs::StderrDialogs(std::string program) : m_program(std::move(program)) {
    m_previous = platform::setDialogs(this);
}

StderrDialogs::~StderrDialogs() { platform::setDialogs(m_previous); }

platform::Answer StderrDialogs::message(const platform::Message& m) {
    // One line per box: the text's own line breaks would split it.
    std::string text = m.text;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    std::string line = m_program + ": ";
    if (!m_file.empty()) line += m_file + ": ";
    std::fprintf(stderr, "%s%s\n", line.c_str(), text.c_str());
    // Counted only after the line is written, once per box, which is what callers compare shown()
    // against.
    ++m_shown;
    return answerThatChangesNothing(m.buttons);
}

platform::ReduceAnswer StderrDialogs::reduceColours(platform::ReduceRequest& request) {
    // With no reduction set the plug-in is told NotShown and keeps its default; otherwise the
    // request is filled in place and Reduce returned.
    if (!m_reduction) return platform::ReduceAnswer::NotShown;
    request.colours = m_reduction->colours;
    request.dither = m_reduction->dither;
    return platform::ReduceAnswer::Reduce;
}

}  // namespace cli
