// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/inkline/pendialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "platform/plugin/toolwidgets.h"

namespace inkline {

namespace {

// Dialog units of the window layout, in pixels.
QRect du(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

// The tool dialogs' first step on every user action: work on the document activated last, and
// describe it afresh in the context's image record.
void followActiveDocument(ToolContext* c) {
    ToolCallbacks* h = c->Host;
    if (h->GetActive) {
        // A null active document leaves Document as it was.
        if (void* d = h->GetActive(h->Document)) h->Document = d;
    }
    // Refill rewrites the Target record, so the next Down or Drag draws into the document just
    // followed.
    if (h->Refill) h->Refill(h->Document, c->Target);
}

// This modeless dialog writes straight into the PenState that Down and Drag read, so a change
// applies from the next stroke.
class PenDialog : public QDialog {
public:
    PenDialog(QWidget* owner, ToolContext* context, PenState* state)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint),
          m_context(context),
          m_state(state) {
        // The dialog frees itself when closed; openPenDialog keeps no pointer to it.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromUtf8("ペンツール"));
        // This comes to 168 × 58 pixels: 112 × 3 / 2 and 36 × 13 / 8, with integer division
        // dropping the half.
        setFixedSize(du(0, 0, 112, 36).size());
        platform::plugin::fitTitle(this);
        auto* label = new QLabel(QString::fromUtf8("サイズ"), this);
        label->move(du(4, 7, 0, 0).topLeft());
        label->adjustSize();
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("Edit1002"));
        // The size is only shown here; the slider is the only way to change it.
        m_edit->setReadOnly(true);
        m_edit->setGeometry(du(30, 4, 18, 14));
        m_slider = new QSlider(Qt::Horizontal, this);
        m_slider->setObjectName(QStringLiteral("Slider1003"));
        m_slider->setTickPosition(QSlider::NoTicks);
        m_slider->setGeometry(du(52, 3, 59, 15));
        m_slider->setRange(kMinSize, kMaxSize);
        m_slider->setPageStep(kPageStep);
        m_pixelPerfect = new QCheckBox(QString::fromUtf8("ピクセルパーフェクト"), this);
        m_pixelPerfect->setObjectName(QStringLiteral("PixelPerfect"));
        m_pixelPerfect->setGeometry(du(4, 21, 104, 12));
        m_pixelPerfect->setChecked(m_state->PixelPerfect != 0);
        // This runs before the signals are connected, so setting the first position cannot notify
        // and change Size.
        display(m_state->Size);
        // Qt emits actionTriggered with sliderPosition already moved by the action but before the
        // value changes, so notify reads the position the action leads to. Actions with no mapping
        // arrive as -1.
        QObject::connect(m_slider, &QAbstractSlider::actionTriggered, this,
                         [this](int action) { notify(notificationOfSliderAction(action)); });
        // The release arrives as code 4, a code that notificationOfSliderAction never returns.
        QObject::connect(m_slider, &QAbstractSlider::sliderReleased, this, [this] { notify(4); });
        QObject::connect(m_pixelPerfect, &QCheckBox::toggled, this,
                         [this](bool on) { choosePixelPerfect(on); });
    }

    // The check box: pixel-perfect 1-pixel strokes from the next stroke on, in any document.
    void choosePixelPerfect(bool on) {
        followActiveDocument(m_context);
        // Stored as 1 or 0.
        m_state->PixelPerfect = on ? 1 : 0;
    }

private:
    // Besides showing the size, this mirrors the slider's range, page step and position into the
    // state.
    void display(std::int32_t size) {
        m_state->SliderMin = kMinSize;
        m_state->SliderMax = kMaxSize;
        m_state->SliderPage = kPageStep;
        m_state->SliderPos = size;
        m_slider->setSliderPosition(size);
        m_edit->setText(QString::number(size));
    }

    // The new size comes from sizeAfterNotification, given the old size, the code and the slider's
    // current position, and is then shown again through display.
    void notify(int code) {
        followActiveDocument(m_context);
        m_state->Size = sizeAfterNotification(m_state->Size, code, m_slider->sliderPosition());
        m_pixelPerfect = new QCheckBox(QString::fromUtf8("ピクセルパーフェクト"), this);
        m_pixelPerfect->setObjectName(QStringLiteral("PixelPerfect"));
        m_pixelPerfect->setGeometry(du(4, 21, 104, 12));
        m_pixelPerfect->setChecked(m_state->PixelPerfect != 0);
        display(m_state->Size);
    }

    ToolContext* m_context;
    PenState* m_state;
    QLineEdit* m_edit = nullptr;
    QSlider* m_slider = nullptr;
    QCheckBox* m_pixelPerfect = nullptr;
};

}  // namespace

// Maps Qt slider actions to the numeric codes that sizeAfterNotification takes; any other action
// gives -1.
int notificationOfSliderAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return 0;
        case QAbstractSlider::SliderSingleStepAdd:
            return 1;
        case QAbstractSlider::SliderPageStepSub:
            return 2;
        case QAbstractSlider::SliderPageStepAdd:
            return 3;
        case QAbstractSlider::SliderMove:
            return 5;
        case QAbstractSlider::SliderToMinimum:
            return 6;  // the trackbar's "top": Size stays
        case QAbstractSlider::SliderToMaximum:
            return 7;  // its "bottom": Size stays
        default:
            return -1;
    }
}

void openPenDialog(ToolContext* context, PenState* state) {
    if (!platform::plugin::widgetsAvailable()) return;  // a host with no widget application: no dialog
    // The host's window is the parent, and the dialog is shown without waiting for it to close.
    auto* dialog = new PenDialog(static_cast<QWidget*>(context->Host->Window), context, state);
    platform::plugin::registerToolDialog(dialog);
    dialog->show();
}

}  // namespace inkline
