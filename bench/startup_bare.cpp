// SPDX-License-Identifier: GPL-3.0-or-later
// The least a Qt Widgets program does to show a window with some text: the reference for the
// start-up benchmark. One short Latin label, so the font system is started as any real window does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(306, 201);
    QLabel label(QStringLiteral("Hello"), &window);
    label.move(8, 8);
    window.show();
    return app.exec();
}
