// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the files of TWMain share: text conversions, the colour squares' fill, the
// selected line of a list and the font of fields that show the user's own text.
#pragma once

#include <QFont>
#include <QFrame>
#include <QListWidget>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>

#include "app/bitmapview.h"

namespace zubmain {

inline QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

inline void setFill(QFrame* square, std::uint32_t colour) {
    QPalette p = square->palette();
    p.setColor(QPalette::Window, toQColor(colour));
    square->setPalette(p);
    square->setProperty("zuboColour", QVariant::fromValue<quint32>(colour));
}

// The selected line, or -1. A list that gets the focus without a click (Tab, a window's activation, a
// pop-up menu closing) makes its first line current without selecting it, so the current row says
// nothing about what the user chose.
inline int selectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

// A field that shows the user's paths or names, which may hold any script: glyphs the form's font
// lacks come from other fonts, as everywhere else.
inline void userTextFont(QWidget* w) {
    if (!(w->font().styleStrategy() & QFont::NoFontMerging)) return;
    QFont f = w->font();
    f.setStyleStrategy(QFont::PreferDefault);
    w->setFont(f);
}

}  // namespace zubmain
