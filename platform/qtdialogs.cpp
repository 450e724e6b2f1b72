// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtdialogs.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QUrl>
#include <algorithm>

#include "platform/colour.h"
#include "platform/titlefit.h"

namespace platform {

namespace {

// Dialogs need a widget application; without one (a tool run from a plain program) every box is
// answered as if the user had closed it, instead of crashing inside Qt.
bool haveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The size is passed explicitly, so the whole std::string is converted, embedded NULs included,
// with no scan for a terminator.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string us(const QString& s) { return s.toUtf8().toStdString(); }

// What closing the box without a button gives, as the system's boxes do.
Answer closedAnswer(Buttons b) {
    // Ok gives Ok and YesNo gives No; OkCancel, YesNoCancel and RetryCancel all give Cancel.
    switch (b) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

// Keeps empty parts: "a||b" gives {"a", "", "b"}, "a|" gives {"a", ""}, and an empty text gives
// one empty part, so a caller sees every separator.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

std::string trimmed(const std::string& s) {
    // Only spaces and tabs are stripped; "  Bitmap\t" gives "Bitmap", and a text of blanks alone
    // gives an empty string.
    std::string::size_type b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The window manager writes the caption beside its buttons in the title bar; a box sized for a short
// text alone ("セーブしました。") cuts its caption off there.
void makeRoomForCaption(QMessageBox& box) {
    // The spacer goes in a new row spanning every column, so the box's layout cannot be narrower
    // than the title needs; a box whose layout is not a grid is left as it is.
    const int need = titleFitWidth(box.windowTitle());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
}

// Every entry point first checks for a widget application and, without one, returns the answer for
// nothing chosen, leaving the caller's values untouched.
class QtDialogs final : public Dialogs {
public:
    Answer message(const Message& m) override {
        if (!haveWidgets()) return closedAnswer(m.buttons);
        QMessageBox box(m.owner);
        box.setWindowTitle(qs(m.caption));
        box.setTextFormat(Qt::PlainText);  // file names may hold '<' or '&'
        box.setText(qs(m.text));
        switch (m.icon) {
            case Icon::None:
                box.setIcon(QMessageBox::NoIcon);
                break;
            case Icon::Information:
                box.setIcon(QMessageBox::Information);
                break;
            case Icon::Warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case Icon::Error:
                box.setIcon(QMessageBox::Critical);
                break;
            case Icon::Question:
                box.setIcon(QMessageBox::Question);
                break;
        }
        QMessageBox::StandardButtons buttons;
        // Ok stays the default for OkCancel and the lone Ok; only the other sets name another
        // first button.
        QMessageBox::StandardButton first = QMessageBox::Ok;
        QMessageBox::StandardButton escape = QMessageBox::NoButton;
        switch (m.buttons) {
            case Buttons::Ok:
                buttons = QMessageBox::Ok;
                escape = QMessageBox::Ok;
                break;
            case Buttons::OkCancel:
                buttons = QMessageBox::Ok | QMessageBox::Cancel;
                escape = QMessageBox::Cancel;
                break;
            case Buttons::YesNo:
                buttons = QMessageBox::Yes | QMessageBox::No;
                first = QMessageBox::Yes;
                escape = QMessageBox::No;
                break;
            case Buttons::YesNoCancel:
                buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
                first = QMessageBox::Yes;
                escape = QMessageBox::Cancel;
                break;
            case Buttons::RetryCancel:
                buttons = QMessageBox::Retry | QMessageBox::Cancel;
                first = QMessageBox::Retry;
                escape = QMessageBox::Cancel;
                break;
        }
        box.setStandardButtons(buttons);
        box.setDefaultButton(first);  // the system's boxes default to their first button
        // Escape gives this button's answer, which matches closedAnswer for the same set.
        box.setEscapeButton(escape);
        makeRoomForCaption(box);
        box.exec();
        // Any result that is none of the five buttons, including no button clicked, falls back to
        // closedAnswer.
        switch (box.standardButton(box.clickedButton())) {
            case QMessageBox::Ok:
                return Answer::Ok;
            case QMessageBox::Cancel:
                return Answer::Cancel;
            case QMessageBox::Yes:
                return Answer::Yes;
            case QMessageBox::No:
                return Answer::No;
            case QMessageBox::Retry:
                return Answer::Retry;
            default:
                return closedAnswer(m.buttons);
        }
    }

    // Opening and saving share one dialog routine; the flag alone chooses the accept mode and the
    // type-change handling.
    bool openFile(FileRequest& request) override { return runFileDialog(request, false); }
    bool saveFile(FileRequest& request) override { return runFileDialog(request, true); }

    bool chooseColour(QWidget* owner, std::uint32_t& colour) override {
        if (!haveWidgets()) return false;
        // The colour goes in and comes out in the program's own form, converted by colour::toPixel
        // and colour::display; cancelling gives an invalid QColor, so false is returned and
        // `colour` is unchanged.
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(colour::toPixel(colour)), owner);
        if (!chosen.isValid()) return false;
        colour = colour::display(static_cast<std::uint32_t>(chosen.red()),
                                 static_cast<std::uint32_t>(chosen.green()),
                                 static_cast<std::uint32_t>(chosen.blue()));
        return true;
    }

    bool chooseFolder(QWidget* owner, const std::string& caption, std::string& folder) override {
        if (!haveWidgets()) return false;
        // A cancelled dialog returns an empty string, so `folder` keeps its old value and false is
        // returned.
        QString chosen =
            QFileDialog::getExistingDirectory(owner, qs(caption), qs(folder), QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) return false;
        folder = us(chosen);
        return true;
    }

    // Without widgets it returns 0, the value of QDialog::Rejected, as if the form had been
    // cancelled.
    int runForm(QDialog& form) override { return haveWidgets() ? form.exec() : 0; }

    ReduceAnswer reduceColours(ReduceRequest& r) override {
        if (!haveWidgets()) return ReduceAnswer::NotShown;
        // The labels, spin box, combo box and buttons are all children of `form` and go with it on
        // return; the values are read before that.
        QDialog form(r.owner);
        form.setWindowTitle(qs("減色"));
        auto* grid = new QGridLayout(&form);
        auto* text = new QLabel(qs(r.text), &form);
        text->setObjectName("LabelText");
        grid->addWidget(text, 0, 0, 1, 2);
        auto* colours = new QSpinBox(&form);
        colours->setObjectName("SpinColours");
        colours->setRange(2, 256);
        // Keeps the starting value inside the spin box's range: 1 becomes 2 and 300 becomes 256.
        colours->setValue(std::clamp(r.colours, 2, 256));
        grid->addWidget(new QLabel(qs("色数"), &form), 1, 0);
        grid->addWidget(colours, 1, 1);
        auto* dither = new QComboBox(&form);
        dither->setObjectName("ComboDither");
        // The items' order must match the Dither values, since the index is cast to and from
        // Dither when the form opens and after it is accepted.
        dither->addItems({qs("なし"), qs("誤差拡散 (Floyd–Steinberg)"), qs("組織的ディザ (8×8)")});
        dither->setCurrentIndex(static_cast<int>(r.dither));
        grid->addWidget(new QLabel(qs("ディザ"), &form), 2, 0);
        grid->addWidget(dither, 2, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
        grid->addWidget(buttons, 3, 0, 1, 2);
        // Cancel leaves `r` unchanged; only an accepted form writes back the colour count and the
        // dither.
        if (form.exec() != QDialog::Accepted) return ReduceAnswer::Cancel;
        r.colours = colours->value();
        r.dither = static_cast<Dither>(std::clamp(dither->currentIndex(), 0, 2));
        return ReduceAnswer::Reduce;
    }

    void openUrl(const std::string& url) override {
        // Web and mail addresses only: a "file:" address would start whatever the desktop runs.
        QUrl u = QUrl::fromUserInput(qs(url));
        const QString scheme = u.scheme().toLower();
        if (!u.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return;
        QDesktopServices::openUrl(u);
    }

private:
    static bool runFileDialog(FileRequest& r, bool save) {
        if (!haveWidgets()) return false;
        QFileDialog dlg(r.owner, qs(r.caption));
        // Qt's own dialog on every desktop: its patterns ignore case (*.BMP shows pic.bmp) and it
        // reports the chosen type as it changes.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        // With the details hidden, filterSelected and selectedNameFilter may report the
        // description alone, which filterIndexOf also accepts.
        dlg.setOption(QFileDialog::HideNameFilterDetails, true);
        if (save) {
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setFileMode(QFileDialog::AnyFile);
            // The caller then handles an existing file itself.
            dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // the file host asks itself
        } else {
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            // A request for several files always needs existing files; otherwise `mustExist`
            // chooses between an existing file and any name.
            dlg.setFileMode(r.multiSelect ? QFileDialog::ExistingFiles
                            : r.mustExist ? QFileDialog::ExistingFile
                                          : QFileDialog::AnyFile);
        }
        const std::vector<std::string> names = qtNameFilters(r.filter);
        QStringList qnames;
        for (const auto& n : names) qnames << qs(n);
        if (!qnames.isEmpty()) {
            dlg.setNameFilters(qnames);
            // filterIndex is 1-based; a value out of range leaves the dialog on its first filter.
            if (r.filterIndex >= 1 && r.filterIndex <= qnames.size())
                dlg.selectNameFilter(qnames.at(r.filterIndex - 1));
        }
        // An extension the dialog appends is written in lower case, as names are on this system; what
        // the user typed stays as typed.
        dlg.setDefaultSuffix(qs(r.defaultExt).toLower());
        if (!r.folder.empty()) dlg.setDirectory(qs(r.folder));
        if (!r.path.empty()) dlg.selectFile(qs(r.path));
        // Holds the index last seen, so `typeChanged` runs only when the type really changes; the
        // lambda captures by reference, which holds because it can fire only during exec() in this
        // frame.
        int current = r.filterIndex;
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&](const QString& chosen) {
            int index = filterIndexOf(names, us(chosen));
            if (index == current) return;
            current = index;
            // Only a save dialog with a callback asks for a new extension, which is stored in the
            // request and applied lower-cased, like the first.
            if (save && r.typeChanged) {
                r.defaultExt = r.typeChanged(index);
                dlg.setDefaultSuffix(qs(r.defaultExt).toLower());
            }
        });
        if (dlg.exec() != QDialog::Accepted) return false;
        const QStringList files = dlg.selectedFiles();
        if (files.isEmpty()) return false;
        // `path` is the first file chosen and `paths` all of them, one per line; with a single
        // file both hold the same name.
        r.path = us(files.first());
        r.paths = us(files.join(QLatin1Char('\n')));
        // Without filters the caller's filterIndex is kept as it came in.
        if (!qnames.isEmpty()) r.filterIndex = filterIndexOf(names, us(dlg.selectedNameFilter()));
        return true;
    }
};

}  // namespace

// A function-local static: built on first use and shared by every caller.
Dialogs& qtDialogs() {
    static QtDialogs instance;
    return instance;
}

namespace {
// Whatever loads the widget library shows real boxes unless it installs its own seam.
[[maybe_unused]] const bool g_defaultSet = (setDefaultDialogs(&qtDialogs()), true);
}  // namespace

// "Bitmap|*.bmp;*.dib|All|*.*" gives {"Bitmap (*.bmp *.dib)", "All (*.*)"}. Parts are taken in
// pairs, so an odd last part is dropped; empty patterns from ";;" are skipped, and an entry with
// none, as in "Any|", becomes "Any (*)".
std::vector<std::string> qtNameFilters(const std::string& filter) {
    std::vector<std::string> out;
    if (filter.empty()) return out;
    const std::vector<std::string> parts = split(filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string& p : split(parts[i + 1], ';')) {
            if (p.empty()) continue;
            if (!patterns.empty()) patterns += ' ';
            patterns += p;
        }
        if (patterns.empty()) patterns = "*";
        out.push_back(parts[i] + " (" + patterns + ")");
    }
    return out;
}

// An exact match wins first. Otherwise the description before the last " (" is compared trimmed,
// so "Bitmap" matches "Bitmap (*.bmp *.dib)" and gives 1.
int filterIndexOf(const std::vector<std::string>& nameFilters, const std::string& chosen) {
    for (std::size_t i = 0; i < nameFilters.size(); ++i)
        if (nameFilters[i] == chosen) return static_cast<int>(i) + 1;
    // With the pattern details hidden, Qt reports the description alone (trimmed).
    const std::string wanted = trimmed(chosen);
    for (std::size_t i = 0; i < nameFilters.size(); ++i) {
        std::string::size_type open = nameFilters[i].rfind(" (");
        if (open != std::string::npos && trimmed(nameFilters[i].substr(0, open)) == wanted)
            return static_cast<int>(i) + 1;
    }
    return 1;
}

}  // namespace platform
