// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/formfont.h"

#include <QFont>
#include <QStringList>

void installFormFonts() {
    // IPAPGothic and IPAGothic were drawn with the advance widths of the proportional and the
    // fixed-pitch Gothic the forms name, so texts fit their fields as designed. Noto Sans CJK is
    // wider and clips some captions; it serves only when the IPA fonts are missing.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
}
