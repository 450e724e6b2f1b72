// SPDX-License-Identifier: GPL-3.0-or-later
/* The helper library of withprivate.c. */
__attribute__((visibility("default"))) int privateValue(void) { return 41; }
