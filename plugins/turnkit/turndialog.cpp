// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugins/turnkit/turndialog.h"

#include <QDialog>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <cmath>
#include <vector>

#include "platform/plugin/toolwidgets.h"
#include "plugins/turnkit/turn.h"

namespace turnkit {

namespace {

// Scales a layout rectangle: x and width by 3/2, y and height by 13/8, with integer truncation.
// For example, du(3, 23, 20, 18) gives (4, 37, 30, 29).
QRect du(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

// A shaft through `points` with an arrow head at the last point (and at the first when `both`).
void drawArrow(QPainter& p, const std::vector<QPointF>& points, bool both) {
    const QColor ink(0, 0, 128);
    QPainterPath shaft(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) shaft.lineTo(points[i]);
    // The shaft is drawn with a 3-pixel flat-capped pen, and the heads are then filled over its
    // ends.
    p.setPen(QPen(ink, 3.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    // The unit vector from `from` to `tip` sets the direction. The triangle's point lies 2 pixels
    // beyond the tip, and its base lies 8 pixels back from the tip, 7 pixels to each side.
    auto head = [&](QPointF tip, QPointF from) {
        const double dx = tip.x() - from.x(), dy = tip.y() - from.y(), len = std::hypot(dx, dy);
        const double ux = dx / len, uy = dy / len;
        const QPointF base(tip.x() - ux * 8, tip.y() - uy * 8);
        QPolygonF tri;
        tri << QPointF(tip.x() + ux * 2, tip.y() + uy * 2) << QPointF(base.x() - uy * 7, base.y() + ux * 7)
            << QPointF(base.x() + uy * 7, base.y() - ux * 7);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(tri);
    };
    // `points` needs at least two entries. Each head is aimed along its end segment, so a bent
    // shaft gets a head that follows its last leg.
    head(points.back(), points[points.size() - 2]);
    if (both) head(points.front(), points[1]);
}

// `id` is the command a button sends, `icon` selects the turnIcon picture, and x, y are the
// button's position before du scales it.
const struct {
    int id;
    int icon;
    int x, y;
} kButtons[] = {
    {kMirrorLeftRight, 110, 3, 3}, {kMirrorTopBottom, 111, 43, 3}, {kTurnAnticlockwise, 116, 3, 23},
    {kShiftUp, 115, 23, 23},       {kTurnClockwise, 117, 43, 23},  {kShiftLeft, 113, 3, 42},
    {kShiftRight, 114, 43, 42},    {kShiftDown, 112, 23, 60},
};

class TurnDialog : public QDialog {
public:
    TurnDialog(QWidget* owner, ToolContext* context)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint),
          m_context(context) {
        // The dialog is deleted when closed, so it holds m_context only while it is open.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromUtf8("反転, 移動"));
        // du(0, 0, 67, 80) gives a fixed size of 100 x 130 pixels.
        setFixedSize(du(0, 0, 67, 80).size());
        platform::plugin::fitTitle(this);
        for (const auto& b : kButtons) {
            auto* button = new QPushButton(this);
            button->setObjectName(QStringLiteral("Button") + QString::number(b.id));
            button->setGeometry(du(b.x, b.y, 20, 18));
            button->setIcon(turnIcon(b.icon));
            button->setIconSize(QSize(20, 20));
            // Without autoDefault, a focused button does not become the dialog's default, so Enter
            // does not run a command.
            button->setAutoDefault(false);
            // The command is copied into the lambda, so each button keeps its own id after the
            // loop moves on.
            const int command = b.id;
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, command] { runCommand(m_context, command); });
        }
    }

private:
    ToolContext* m_context;
};

}  // namespace

// Each picture is drawn on a transparent 32 x 32 pixmap. An id outside 110..117 gives a blank
// icon.
QIcon turnIcon(int iconId) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (iconId) {
        case 110:
            drawArrow(p, {{4, 16}, {28, 16}}, true);
            break;  // left and right
        case 111:
            drawArrow(p, {{16, 4}, {16, 28}}, true);
            break;  // up and down
        case 112:
            drawArrow(p, {{16, 3}, {16, 28}}, false);
            break;  // down
        case 113:
            drawArrow(p, {{29, 16}, {4, 16}}, false);
            break;  // left
        case 114:
            drawArrow(p, {{3, 16}, {28, 16}}, false);
            break;  // right
        case 115:
            drawArrow(p, {{16, 29}, {16, 4}}, false);
            break;  // up
        case 116:
            drawArrow(p, {{29, 7}, {9, 7}, {9, 28}}, false);
            break;  // from the right, bending down
        case 117:
            drawArrow(p, {{3, 7}, {23, 7}, {23, 28}}, false);
            break;  // from the left, bending down
        default:
            break;
    }
    // Painting is ended before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pm);
}

void openTurnDialog(ToolContext* context) {
    // With no widget application in the host, this returns before any widget is made.
    if (!platform::plugin::widgetsAvailable()) return;  // a host with no widget application: no dialog
    // The host's Window is used as the owner widget. The dialog is shown modelessly, so this
    // function returns at once.
    auto* dialog = new TurnDialog(static_cast<QWidget*>(context->Host->Window), context);
    platform::plugin::registerToolDialog(dialog);
    dialog->show();
}

}  // namespace turnkit
