// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogbuttons.h"

#include <QDialog>
#include <QPushButton>

OkCancel makeOkCancel(QDialog* dialog, std::function<void()> onOk) {
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName("ButtonOK");
    // OK is the default button, so Return presses it.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName("ButtonCancel");
    // Cancel never becomes the default when focused, so Return never rejects the dialog.
    cancel->setAutoDefault(false);
    // OK only calls onOk and does not close the dialog itself; the connection ends with the
    // dialog.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}
