// SPDX-License-Identifier: GPL-3.0-or-later
/* A library that needs one of its own, found beside it: what a plug-in with a helper library is. */
int privateValue(void);
__attribute__((visibility("default"))) int withPrivateValue(void) { return privateValue() + 1; }
