// SPDX-License-Identifier: GPL-3.0-or-later
// How wide a window must be for its whole title to show. The window manager draws the title bar in
// a font of its own, so this is an estimate on the generous side: the title in the desktop's font
// made bold (as title bars commonly use), beside room for the bar's icon, its buttons (a window
// manager shows all of them even on a dialog that has no use for some) and the margins. Header only:
// the tool plug-ins build it in as well.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace platform {

inline constexpr int kTitleBarExtras = 120;

inline int titleFitWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarExtras;
}

}  // namespace platform
