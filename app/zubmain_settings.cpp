// SPDX-License-Identifier: GPL-3.0-or-later
// TWMain's settings file: where it lives, reading it at start and writing it at exit.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "app/zubmain.h"
#include "app/zubmain_shared.h"
#include "document/optionkeys.h"
#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "plugin-host/zplgin.h"

using namespace zubmain;

namespace {

// A stored edge outside ±kMaxWindowEdge is pulled to the nearest bound, so a position read from
// the file can never move the window further than kMaxWindowEdge either way.
std::int32_t clampEdge(std::int32_t v) {
    return std::clamp(v, -TWMain::kMaxWindowEdge, TWMain::kMaxWindowEdge);
}

}  // namespace

// The settings folder joined with the program file's name under an .ini extension, so a program
// file zubo.exe gives zubo.ini in that folder.
std::string TWMain::SettingsPath() const {
    return platform::joinPath(m_settingsPlace.folder,
                              platform::fileNamePart(platform::replaceExtension(m_programPath, ".ini")));
}
// Lies beside the settings file under the program's name, with the .zkd extension.
std::string TWMain::KeyFilePath() const {
    return platform::joinPath(m_settingsPlace.folder,
                              platform::fileNamePart(platform::replaceExtension(m_programPath, ".zkd")));
}
std::string TWMain::ProgramFolder() const { return platform::folderPart(m_programPath); }

void TWMain::BoundOptions(EditOptions& o) { document::boundOptions(o); }

// Reads from the path that settingsFileToRead picks, while WriteSettings always writes to
// SettingsPath. Options are reset to their defaults first, so without a file the controls still
// show defaults.
void TWMain::ReadSettings() {
    const std::string path =
        platform::settingsFileToRead(m_settingsPlace, platform::fileNamePart(SettingsPath()));
    std::int32_t save = 0;
    std::int32_t pathIndex = 0;
    const std::string installed = platform::installedPluginFolder(ProgramFolder());
    // Both plugin fields default to the installed plugin folder when one is found, otherwise to
    // the program's own folder.
    std::string plgf = installed.empty() ? ProgramFolder() : installed;
    std::string plgt = plgf;
    m_options = EditOptions{};
    if (platform::fileExists(path)) {
        const platform::IniFile ini(path);
        const std::int32_t x = ini.readInt("SYSTEM", "X", 50);
        const std::int32_t y = ini.readInt("SYSTEM", "Y", 50);
        for (const document::OptionKey& k : document::kOptionKeys)
            m_options.*(k.field) = ini.readInt("EDIT", k.key, k.def);
        // 0 or missing: half the physical memory.
        const std::int32_t mib = ini.readInt("EDIT", "HISTMEM", 0);
        // The shift is done in 64 bits because mib << 20 overflows 32 bits above 2047 MiB, while
        // 512 becomes 536870912 bytes. Any value below kMinHistoryMiB gives 0.
        ZDocument::SetHistoryBudget(mib >= kMinHistoryMiB ? std::int64_t{mib} << 20 : 0);
        save = ini.readInt("SYSTEM", "SAVE", 0);
        pathIndex = ini.readInt("SYSTEM", "PATH", 0);
        plgf = ini.readString("SYSTEM", "PLGF", plgf);
        plgt = ini.readString("SYSTEM", "PLGT", plgt);
        // Bounded only after every key is read, so ShowOptions never displays a value out of
        // range.
        BoundOptions(m_options);
        move(clampEdge(x), clampEdge(y));
    }
    // These run with or without a file.
    SetGroupPathIndex(pathIndex);
    ShowOptions(save);
    EditPlgF->setText(qs(plgf));
    EditPlgT->setText(qs(plgt));
}

// Bit 1 of save ticks CheckSave, and bit 2 picks RadioSave2 and enables the box. With save 1 the
// box is ticked but disabled; with save 3 it is ticked and enabled.
void TWMain::ShowOptions(std::int32_t save) {
    const EditOptions& o = m_options;
    EditBG->setText(QString::number(o.BG_N));
    EditMX->setText(QString::number(o.MG_X));
    EditMY->setText(QString::number(o.MG_Y));
    EditSX->setText(QString::number(o.SG_X));
    EditSY->setText(QString::number(o.SG_Y));
    EditUndo->setText(QString::number(o.UNDO));
    EditLayer->setText(QString::number(o.LAYER));
    // The budget in bytes is shown in MiB, so 536870912 shows as 512.
    EditHistMem->setText(QString::number(ZDocument::HistoryBudget() >> 20));
    setFill(ColMG, static_cast<std::uint32_t>(o.MG_C));
    setFill(ColSG, static_cast<std::uint32_t>(o.SG_C));
    CheckSave->setChecked((save & 1) != 0);
    if (save & 2) {
        RadioSave2->setChecked(true);
        CheckSave->setEnabled(true);
    } else {
        RadioSave1->setChecked(true);
        CheckSave->setEnabled(false);
    }
}

bool TWMain::WriteSettings() {
    platform::IniFile ini(SettingsPath());
    // The inverse of ShowOptions' decoding: the ticked box plus RadioSave2 gives 3.
    const std::int32_t save = (CheckSave->isChecked() ? 1 : 0) + (RadioSave2->isChecked() ? 2 : 0);
    // Every write rewrites the file; after the first failure the rest would fail the same way.
    bool ok = ini.writeInt("SYSTEM", "X", x()) && ini.writeInt("SYSTEM", "Y", y());
    for (const document::OptionKey& k : document::kOptionKeys)
        ok = ok && ini.writeInt("EDIT", k.key, m_options.*(k.field));
    return ok && ini.writeInt("SYSTEM", "PATH", GroupPathIndex()) &&
           ini.writeString("SYSTEM", "PLGF", ss(EditPlgF->text())) &&
           ini.writeString("SYSTEM", "PLGT", ss(EditPlgT->text())) && ini.writeInt("SYSTEM", "SAVE", save) &&
           ini.writeInt("EDIT", "HISTMEM", HistoryBudgetMiB());
}
