// How wide a window must be for the window manager to show its caption whole in the title bar.
#pragma once

#include <QString>

// The caption in the title bar's font (the desktop's font, bold, as title bars commonly use) beside
// what the bar also holds: the window's icon, its buttons and the margins.
int titleBarWidth(const QString& caption);
