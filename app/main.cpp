// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: one instance at a time, then the main window until it is closed.
#include <QApplication>
#include <QTimer>
#include <exception>
#include <string>
#include <vector>

#include "app/formfont.h"
#include "app/translation.h"
#include "app/zubmain.h"
#include "platform/dialogs.h"
#include "platform/instancechannel.h"
#include "platform/instancelock.h"
#include "platform/paths.h"
#include "platform/termination.h"

namespace {

constexpr const char* kInstance = "ZUBOMUTEX";

std::vector<std::string> fileArguments(int argc, char* argv[]) {
    return platform::filesFromArguments(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace

int main(int argc, char* argv[]) {
    platform::InstanceLock lock = platform::InstanceLock::acquire(kInstance);
    if (!lock) {
        // A second start ends at once; the files it was given go to the instance that runs.
        const std::vector<std::string> files = fileArguments(argc, argv);
        if (files.empty()) return 1;
        QCoreApplication core(argc, argv);
        return platform::sendToInstance(kInstance, files) ? 0 : 1;
    }

    // The edit view shows each image pixel as a block of whole screen pixels only at a whole scale:
    // a desktop's fractional scale (1.25, 1.5) is rounded to one.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication app(argc, argv);
    // The application name, not a display name: Qt appends a display name to every window title,
    // and the windows' captions are exact texts of their own.
    QApplication::setApplicationName(QStringLiteral("ZUBO"));
    platform::setApplicationTitle("ZUBO");
    installQtJapanese();
    installFormFonts();

    try {
        TWMain mainWindow(platform::programPath());
        // exit, not quit: quit first asks every window to close and is called off by any that
        // refuses, and a document window's close only hides it.
        QObject::connect(
            &mainWindow, &TWMain::Closed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        // Asked to end from outside (logout, kill): no one is there to answer a question, so changed
        // documents go to the recovery folder; then close as from the window, so the settings and
        // key files are written.
        platform::onTerminationRequest(&app, [&mainWindow] { mainWindow.EndSession(); });
        // Files of later starts open here and bring the main window forward, before any box that
        // names the files that could not be opened.
        platform::InstanceChannel channel;
        channel.listen(kInstance, [&mainWindow](const std::vector<std::string>& files) {
            mainWindow.setWindowState(mainWindow.windowState() & ~Qt::WindowMinimized);
            mainWindow.show();
            mainWindow.raise();
            mainWindow.activateWindow();
            mainWindow.OpenNamedFiles(files);
        });
        mainWindow.show();
        // What the last session could not save is offered first; files named on the command line
        // open once the window is up.
        const std::vector<std::string> files = fileArguments(argc, argv);
        QTimer::singleShot(0, &mainWindow, [&mainWindow, files] {
            mainWindow.OfferRecovery();
            mainWindow.OpenNamedFiles(files);
        });
        app.exec();
    } catch (const std::exception& e) {
        platform::messageBox(nullptr, e.what(), platform::applicationTitle(), platform::Icon::Error);
    }
    return 0;
}
