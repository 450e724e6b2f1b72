// Program entry: one instance at a time, then the main window until it is closed.
#include <QApplication>
#include <QFont>
#include <exception>

#include "app/translation.h"
#include "app/zubmain.h"
#include "platform/dialogs.h"
#include "platform/instancelock.h"
#include "platform/sjis.h"
#include "platform/termination.h"

int main(int argc, char* argv[]) {
    // A second instance ends at once and silently; the first is left alone.
    platform::InstanceLock lock = platform::InstanceLock::acquire("ZUBOMUTEX");
    if (!lock) return 1;

    QApplication app(argc, argv);
    // The application name, not a display name: Qt appends a display name to every window title,
    // and the windows' captions are exact texts of their own.
    QApplication::setApplicationName(QStringLiteral("ZUBO"));
    platform::setApplicationTitle("ZUBO");
    installQtJapanese();
    // The forms name the font they were designed with; this is the one installed here.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("Noto Sans CJK JP"));

    try {
        TWMain mainWindow(platform::programPath());
        // exit, not quit: quit first asks every window to close and is called off by any that
        // refuses, and a document window's close only hides it.
        QObject::connect(
            &mainWindow, &TWMain::Closed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        // Asked to end from outside (logout, kill): close as from the window, so the settings and
        // key files are written.
        platform::onTerminationRequest(&app, [&mainWindow] { mainWindow.close(); });
        mainWindow.show();
        app.exec();
    } catch (const std::exception& e) {
        platform::messageBox(nullptr, e.what(), platform::applicationTitle(), platform::Icon::Error);
    }
    return 0;
}
