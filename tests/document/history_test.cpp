// SPDX-License-Identifier: GPL-3.0-or-later
// The undo ring of a document, without any window or application object: steps, undo and redo, and
// how the ring wraps and branches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/zdocument.h"
#include "tests/document/testimages.h"

namespace {

using testimages::window;

std::unique_ptr<ZImage> makeImage(int w, int h) { return testimages::patterned(w, h); }

std::unique_ptr<ZDocument> open(int w, int h, int undo) {
    EditOptions options;
    options.UNDO = undo;
    return std::make_unique<ZDocument>(nullptr, nullptr, makeImage(w, h), &options, "h.bmp", window());
}

constexpr const char* kNoHistory = "これ以上の履歴はありません。";

}  // namespace

// Scripts: 's' a stroke (a step, then a pixel takes the stroke's number), 'u' undo, 'r' redo.
// Each 'u' and 'r' adds the pixel it leaves, or '-' when it answered that there is no history.
TEST(History, UndoRing) {
    struct Case {
        const char* name;
        int undo;
        const char* script;
        const char* seen;
    };
    const Case cases[] = {
        {"no history at all", 0, "suurr", "----"},
        {"fresh document", 10, "ur", "--"},
        {"three strokes, ten steps", 10, "sssuuuurrrr", "210-123-"},
        {"five strokes, two steps", 2, "sssssuuu", "43-"},
        {"a new stroke drops redo", 10, "sssuusr", "21-"},
        // Three slots: the stroke after undoing both drops the undone "2", so going round never
        // reaches it again.
        {"ring wraps", 2, "ssuuusuuu", "10-0--"},
        {"full ring, then a branch", 2, "sssuusuu", "211-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = open(3, 2, c.undo);
        EXPECT_EQ(doc->Options().UNDO, c.undo + 1);
        EXPECT_EQ(doc->Slots(), c.undo + 1);
        std::string out;
        int next = 0;
        for (const char* p = c.script; *p; ++p) {
            if (*p == 's') {
                ZImage* img = doc->Backup();
                ASSERT_EQ(img, doc->CurrentImage());
                img->Bits[0] = static_cast<std::uint8_t>(10 + ++next);
                continue;
            }
            std::string status;
            const int before = doc->CurrentImage()->Bits[0];
            ZImage* shown = *p == 'u' ? doc->Undo(status) : doc->Redo(status);
            EXPECT_EQ(shown, doc->CurrentImage());
            if (status == kNoHistory) {
                EXPECT_EQ(doc->CurrentImage()->Bits[0], before);
                out += '-';
            } else {
                EXPECT_EQ(status, *p == 'u' ? "アンドゥ" : "リドゥ");
                // As opened the pixel is 1 ("0"); stroke k leaves 10 + k ("k").
                const int v = doc->CurrentImage()->Bits[0];
                out += std::to_string(v == 1 ? 0 : v - 10);
            }
        }
        EXPECT_EQ(out, c.seen);
    }
}

// A negative UNDO keeps one slot: the current state, without undo.
TEST(History, NegativeUndoKeepsOneSlot) {
    auto doc = open(4, 4, -5);
    EXPECT_EQ(doc->Options().UNDO, 1);
    EXPECT_EQ(doc->Slots(), 1);
}
