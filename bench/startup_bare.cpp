// The least a Qt Widgets program does to show a window: the reference for the start-up benchmark.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(306, 201);
    window.show();
    return app.exec();
}
