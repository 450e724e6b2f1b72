// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/shapekit/shapedialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <algorithm>

#include "platform/plugin/toolwidgets.h"
#include "plugins/shapekit/shapes.h"

namespace shapekit {

namespace {

// Dialog units of the window layout, in pixels.
QRect du(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

// The tool dialogs' first step on every user action: work on the document activated last, and
// describe it afresh in the context's image record.
void followActiveDocument(ToolContext* c) {
    ToolCallbacks* h = c->Host;
    if (h->GetActive) {
        // A null from GetActive keeps the document already held, so the context is never left
        // without one.
        if (void* d = h->GetActive(h->Document)) h->Document = d;
    }
    // Runs after any switch, so the record describes the document now chosen rather than the one
    // before.
    if (h->Refill) h->Refill(h->Document, c->Target);
}

// Modeless editor of the ShapeState behind the slot: it shows the stored kind and width when
// built, and writes them back on each radio click or spin change.
class ShapeDialog : public QDialog {
public:
    ShapeDialog(QWidget* owner, ToolContext* context, void** slot)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint),
          m_context(context),
          m_slot(slot) {
        // Closing deletes the dialog; it is made with new in openShapeDialog and not deleted
        // anywhere else here.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromUtf8("図形ツール"));
        // The fixed size is 144 by 143 pixels (96 * 3 / 2 and 88 * 13 / 8).
        setFixedSize(du(0, 0, 96, 88).size());
        platform::plugin::fitTitle(this);
        static const char* const kNames[kKindCount] = {"直線", "矩形", "塗りつぶし矩形", "楕円",
                                                       "塗りつぶし楕円"};
        auto* group = new QButtonGroup(this);
        // With an empty slot, no radio is checked and the spin box starts at kMinWidth.
        const ShapeState* s = state();
        for (int k = 0; k < kKindCount; ++k) {
            auto* radio = new QRadioButton(QString::fromUtf8(kNames[k]), this);
            radio->setObjectName(QStringLiteral("Kind%1").arg(k));
            radio->setGeometry(du(6, 4 + 12 * k, 86, 11));
            radio->setChecked(s && s->Kind == k);
            group->addButton(radio, k);
        }
        auto* label = new QLabel(QString::fromUtf8("太さ"), this);
        label->move(du(6, 71, 0, 0).topLeft());
        label->adjustSize();
        m_width = new QSpinBox(this);
        m_width->setObjectName(QStringLiteral("Width"));
        m_width->setRange(kMinWidth, kMaxWidth);
        m_width->setValue(s ? std::clamp(s->Width, kMinWidth, kMaxWidth) : kMinWidth);
        m_width->setGeometry(du(30, 68, 36, 14));
        // The id is the one given to addButton, which is the kind index k.
        QObject::connect(group, &QButtonGroup::idClicked, this, [this](int k) { chooseKind(k); });
        // Connected only after the initial setValue, so showing the stored width writes nothing
        // back.
        QObject::connect(m_width, &QSpinBox::valueChanged, this, [this](int w) { chooseWidth(w); });
    }

    void chooseKind(int kind) {
        followActiveDocument(m_context);
        // The range check keeps an out-of-range id from reaching the stored kind.
        if (ShapeState* s = state(); s && kind >= 0 && kind < kKindCount) s->Kind = kind;
    }
    void chooseWidth(int width) {
        followActiveDocument(m_context);
        if (ShapeState* s = state()) s->Width = std::clamp(width, kMinWidth, kMaxWidth);
    }

private:
    // Read through the slot on every call and never cached, since a stroke may reallocate and move
    // the block.
    ShapeState* state() const { return static_cast<ShapeState*>(*m_slot); }

    ToolContext* m_context;
    void** m_slot;
    QSpinBox* m_width = nullptr;
};

}  // namespace

void openShapeDialog(ToolContext* context, void** slot) {
    if (!platform::plugin::widgetsAvailable()) return;  // a host with no widget application: no dialog
    auto* dialog = new ShapeDialog(static_cast<QWidget*>(context->Host->Window), context, slot);
    platform::plugin::registerToolDialog(dialog);
    dialog->show();
}

bool shiftHeld() {
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    // With no GUI application, or when called off its thread, the answer is false and no keyboard
    // query is made.
    if (!app || app->thread() != QThread::currentThread()) return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

}  // namespace shapekit
