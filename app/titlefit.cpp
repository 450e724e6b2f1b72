#include "app/titlefit.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

namespace {
// The icon at the left, minimise, maximise and close at the right, and the margins between them: a
// window manager shows these buttons even on a dialog that has no use for some of them.
constexpr int kTitleBarExtras = 120;
}  // namespace

int titleBarWidth(const QString& caption) {
    QFont title = QApplication::font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(caption) + kTitleBarExtras;
}
