// SPDX-License-Identifier: GPL-3.0-or-later
// The tools in a widget application that is not the program: no host services in the process, so
// each tool shows its own message box and closes its own dialogs when its library is unloaded.
#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "zbt.h"

namespace {

// The library handle and the two entry points looked up in it; both pointers stay null when dlopen
// fails, so callers check lib before calling either.
struct Tool {
    void* lib = nullptr;
    ToolInfoFn info = nullptr;
    ToolCallFn dialog = nullptr;
};

Tool load(const char* name) {
    Tool t;
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL keeps
    // the tool's symbols out of the global scope that the RTLD_DEFAULT lookup in the first test
    // searches.
    t.lib = dlopen((QByteArray(ZUBO_OUT) + "/" + name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!t.lib) return t;
    t.info = reinterpret_cast<ToolInfoFn>(dlsym(t.lib, "Info"));
    t.dialog = reinterpret_cast<ToolCallFn>(dlsym(t.lib, "Dialog"));
    return t;
}

// A document of nobody's making: a small image and callbacks that do nothing.
struct Doc {
    std::uint8_t bits[4] = {};
    std::uint8_t palette[ZBT_PALETTE_SIZE] = {};
    ToolAnime anime{0, 0, nullptr};
    // image points at bits, palette and anime in this same object, and context below points at
    // image, callbacks and privateBlock, so a copied Doc would still point at the original's
    // members.
    ToolImage image{0, 0, 0, {0, 0, 0, 0}, 2, 2, bits, palette, &anime, nullptr};
    ToolCallbacks callbacks{};
    void* privateBlock = nullptr;
    ToolContext context{&image, &callbacks, &privateBlock};
    explicit Doc(QWidget* window) {
        callbacks.Window = window;
        // GetActive returns whatever pointer it is given, so a tool that passes Document back gets
        // this Doc as the active document.
        callbacks.Document = this;
        callbacks.Refresh = [](void*, const ToolRect*) {};
        callbacks.Refill = [](void*, ToolImage*) {};
        callbacks.GetActive = [](void* d) { return d; };
        callbacks.ApplyPalette = [](void*) {};
        callbacks.ApplyAnime = [](void*) {};
    }
    // privateBlock is handed to the tool's Info, which may store a block there; it is released
    // here with std::free, and free of null does nothing when Info never ran.
    ~Doc() { std::free(privateBlock); }
};

}  // namespace

class ForeignQtHost : public QObject {
    Q_OBJECT
private slots:
    void theProcessOffersNoHostServices() { QVERIFY(!dlsym(RTLD_DEFAULT, "ZHostMessageBox")); }

    void aToolShowsItsOwnMessageBox() {
        Tool fill = load("pourkit.zbt");
        QVERIFY2(fill.lib, dlerror());
        QWidget window;
        Doc doc(&window);
        QString title, text;
        QWidget* parent = nullptr;
        // With a delay of 0 this runs once the message box's modal loop is spinning inside
        // fill.dialog. It records what the box shows and accepts it so Dialog can return. If no
        // QMessageBox is active, the strings stay empty and the comparisons fail.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            parent = box->parentWidget();
            box->accept();
        });
        fill.dialog(&doc.context);
        QCOMPARE(title, QString("フィルツール"));
        QCOMPARE(text, QString("設定はありません。"));
        // The box must hang from the window handed over as callbacks.Window, not float unparented.
        QCOMPARE(parent, &window);
        dlclose(fill.lib);
    }

    void aToolsDialogsGoWhenItsLibraryIsUnloaded() {
        for (const char* name : {"inkline.zbt", "turnkit.zbt", "swapkit.zbt", "shapekit.zbt"}) {
            Tool tool = load(name);
            QVERIFY2(tool.lib, dlerror());
            QWidget window;
            Doc doc(&window);
            char toolName[ZBT_NAME_SIZE] = {};
            tool.info(toolName, &doc.privateBlock);
            // Dialog must return without a modal loop, leaving exactly one QDialog among the
            // window's children.
            tool.dialog(&doc.context);
            const auto dialogs = window.findChildren<QDialog*>();
            QCOMPARE(dialogs.size(), 1);
            // QPointer becomes null when the dialog is destroyed, so it can be checked after
            // dlclose without touching freed memory.
            QPointer<QDialog> dialog = dialogs[0];
            QCOMPARE(dlclose(tool.lib), 0);
            QVERIFY(dialog.isNull());
        }
    }
};

QTEST_MAIN(ForeignQtHost)
#include "qt_host.moc"
