// How wide a window must be for its whole title to show. The window manager draws the title bar in
// a font of its own, so this is an estimate on the generous side: the title in the system's title
// font made bold, beside room for the bar's icon and buttons. Header only: the tool plug-ins build
// it in as well.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace platform {

inline int titleFitWidth(const QString& title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = metrics.height() + 8;  // a title bar button is about as wide as the bar is high
    return metrics.horizontalAdvance(title) + 4 * button + 16;
}

}  // namespace platform
