// SPDX-License-Identifier: GPL-3.0-or-later
// The key file as the program reads it: LoadKeys on a file holding the input, then everything that
// shows or uses the loaded table.
#include <climits>
#include <cstring>

#include "keys/zkeychg.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz_support::SilentDialogs dialogs;
    static const std::string path = fuzz_support::scratchFile("x.zkd");
    fuzz_support::writeScratch(path, data, size);

    dialogs.boxes = 0;
    ZKeychg keys;
    keys.Bind(ActUndo, kModCtrl, 'Z');
    const bool loaded = keys.LoadKeys(path);
    const std::vector<KeyBinding>& records = keys.Bindings();
    if (size > kMaxKeyFileBytes) {
        // Refused as damaged: the table is emptied and the user told.
        FUZZ_CHECK(!loaded && records.empty() && dialogs.boxes == 1);
        return 0;
    }
    FUZZ_CHECK(loaded && dialogs.boxes == 0);
    FUZZ_CHECK(records.size() == size / 8);

    // Records load as stored, and save back to the same bytes without the trailing piece.
    const std::vector<unsigned char> bytes = serializeKeys(records);
    FUZZ_CHECK(bytes.size() == size / 8 * 8);
    FUZZ_CHECK(bytes.empty() || std::memcmp(bytes.data(), data, bytes.size()) == 0);

    // Every action a record may hold, the stored odd ones included, has a text made only of names.
    for (std::int32_t action : {INT32_MIN, -1, 0, 46, 47, 48, INT32_MAX})
        (void)keys.BindingText(action).size();
    for (const KeyBinding& b : records) {
        const std::string text = keys.BindingText(b.action);
        FUZZ_CHECK(!text.empty() && text.back() == '.');
        FUZZ_CHECK(text.size() <= records.size() * std::strlen("Shift+Ctrl+Alt+BackSpace."));
        const KeyBinding* first = &b;
        for (const KeyBinding& r : records) {
            if (r.modifiers == b.modifiers && r.key == b.key) {
                first = &r;
                break;
            }
        }
        FUZZ_CHECK(keys.Lookup(b.modifiers, b.key) == first->action);  // the first record of a key wins
    }

    // Binding through the page keeps within the bindable actions and never adds a second record.
    const KeyBinding probe = records.empty() ? KeyBinding{0, 65, 0} : records.front();
    const std::size_t before = records.size();
    keys.Bind(ActRedo, probe.modifiers, probe.key);
    FUZZ_CHECK(keys.Lookup(probe.modifiers, probe.key) == ActRedo);
    FUZZ_CHECK(keys.Bindings().size() == before + (before == 0 ? 1 : 0));
    keys.Bind(-1, 0, 1);
    keys.Bind(ActNone, 0, 1);
    keys.Bind(kActionCount, 0, 1);
    keys.Bind(INT32_MIN, 0, 1);
    FUZZ_CHECK(keys.Bindings().size() == before + (before == 0 ? 1 : 0));
    return 0;
}
