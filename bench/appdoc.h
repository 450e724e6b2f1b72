// SPDX-License-Identifier: GPL-3.0-or-later
// A program folder with the built plug-ins, a main window over it and documents made as the main
// window makes them, for the benchmarks of the document and edit windows (offscreen Qt).
#pragma once

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "app/zubmain.h"
#include "app/zubpal.h"
#include "bench/support.h"

namespace bench {

class AppBench {
public:
    AppBench(int& argc, char** argv, const std::string& name)
        : m_env(setOffscreen()), m_app(argc, argv), m_folder(scratchFolder(name)) {
        for (const char* file : {"dibport.zbi", "inkline.zbt", "pourkit.zbt", "turnkit.zbt"})
            std::filesystem::copy_file(std::filesystem::path(ZUBO_OUT) / file,
                                       std::filesystem::path(m_folder) / file);
        main = std::make_unique<TWMain>(m_folder + "/zubo");
    }
    ~AppBench() {
        main.reset();
        std::filesystem::remove_all(m_folder);
    }

    // A document window with its own UNDO over a random w x h image, named `name` in the folder.
    TWPal* makeDoc(int w, int h, int undo, const std::string& name) {
        EditOptions options = main->Options();
        options.UNDO = undo;
        return new TWPal(main.get(), main->Keys(), main->ToolHost(), main->FileHost(),
                         randomImage(main.get(), w, h, 5), &options, m_folder + "/" + name);
    }
    const std::string& folder() const { return m_folder; }

    QuietDialogs quiet;

private:
    static bool setOffscreen() { return qputenv("QT_QPA_PLATFORM", "offscreen"); }
    bool m_env;
    QApplication m_app;
    std::string m_folder;

public:
    std::unique_ptr<TWMain> main;
};

}  // namespace bench
