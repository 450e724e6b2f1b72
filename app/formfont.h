// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the forms were laid out for, mapped to the fonts a Linux desktop has.
#pragma once

// Substitutes the forms' fonts: the Gothic faces whose advance widths the forms' pixel geometry
// was measured with have metric-compatible twins (IPA fonts); a wider face is the last resort.
void installFormFonts();
