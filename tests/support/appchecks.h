// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: files read and written whole, and a document's options as one text.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

#include "document/zubtypes.h"

namespace testing_support {

// The file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The options of the settings page in table order, as one text.
inline QString optionsText(const EditOptions& o) {
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(o.BG_N)
        .arg(o.MG_C)
        .arg(o.MG_X)
        .arg(o.MG_Y)
        .arg(o.SG_C)
        .arg(o.SG_X)
        .arg(o.SG_Y)
        .arg(o.UNDO)
        .arg(o.LAYER);
}

}  // namespace testing_support
