// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own dialogs (file, colour, folder) speak the program's language.
#pragma once

// Installs Qt's Japanese translation in the running application; false when it is not installed on
// this system (the dialogs then stay in English).
bool installQtJapanese();
