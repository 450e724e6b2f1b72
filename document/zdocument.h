// SPDX-License-Identifier: GPL-3.0-or-later
// ZDocument: one open image apart from any window — its undo ring, current colour and palette
// commands, options, saving and split saving, tool calls, and whether it differs from its file.
// The editor's windows show a ZDocument and forward the user's commands to it; zubo-cli and the
// tests use it without any window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/frametable.h"
#include "document/palettefile.h"
#include "document/paletteops.h"
#include "document/pixelblock.h"
#include "document/splitsave.h"
#include "document/zubtypes.h"
#include "image/zimage.h"

class ZPlgin;
class ZPlgtl;
struct ToolContext;
struct ToolImage;

// Cells of the 16 x 16 palette view, corners inclusive and in either order.
struct PaletteBlock {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

class ZDocument {
public:
    static constexpr std::int32_t kMaxHistory = 100;  // steps of undo a document may keep
    static constexpr std::int32_t kPaletteColumns = 16;

    enum ToolCallKind { kDown = 0, kDrag = 1, kUp = 2, kDialog = 3 };
    enum class SaveResult { Written, Declined, Failed };

    // Where a tool call acts: the cursor and selection of the view it came from.
    struct ToolCursor {
        std::int32_t x = 0;
        std::int32_t y = 0;
        CellRect selection;
    };

    // What changed, for the history's listeners.
    enum class HistoryEvent {
        Step,  // a step was taken: the state before it can be undone
        Undo,  // another state is current: pixels, palette and animation may all differ
        Redo,
        Trim,  // old steps were dropped to keep the histories within their budget
    };

    // What the document tells whoever shows it; each view subscribes for itself (AddListener) and
    // unsubscribes when it goes. Every call comes on the document's thread, after the change.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void ImageChanged(const CellRect* /*rect*/) {}  // pixels of the current image; null: all
        // The current image's colour table; after a palette operation (SortPalette ...) that
        // renumbered the pixels, the pixels too: a view redraws the whole image.
        virtual void PaletteChanged() {}
        // `undoSteps`: how many steps can be undone now.
        virtual void HistoryChanged(HistoryEvent /*event*/, std::int32_t /*undoSteps*/) {}
        virtual void OptionsChanged() {}
        virtual void NameChanged() {}  // FileName or HasFile
        // Modified() turned to `modified`: a change, an undo or redo across the saved state, a save.
        virtual void ModifiedChanged(bool /*modified*/) {}
        virtual void ColourChanged(std::int32_t /*index*/) {}
        virtual void ToolChanged(std::int32_t /*tool*/) {}
        // The cursor of the view the user works in, for a tool that refills its image from a dialog;
        // the first listener that knows one answers.
        virtual bool ViewCursor(ToolCursor& /*out*/) { return false; }
        // The floating block appeared, moved, turned or went: the cells whose look it set before
        // and sets now, each null when none. A move names the block's cells only (the lifted cells
        // stay at the background meanwhile); a lift, a drop and a commit include the lifted cells.
        virtual void FloatingChanged(const CellRect* /*before*/, const CellRect* /*after*/) {}
        // The frame table (frames, loop, cycling ranges) of the current image; an undo or redo that
        // brings another one is told as HistoryChanged.
        virtual void AnimeChanged() {}
    };

    // Takes `image` over (copied into history slot 0). `window` owns the images the document makes
    // and the tools' dialogs (never null). `options` may be null (defaults); its UNDO is clamped to
    // 0 .. kMaxHistory and becomes the slot count, UNDO + 1.
    ZDocument(ZPlgtl* tools, ZPlgin* files, std::unique_ptr<ZImage> image, const EditOptions* options,
              std::string fileName, WindowHandle window);
    ~ZDocument();
    ZDocument(const ZDocument&) = delete;
    ZDocument& operator=(const ZDocument&) = delete;

    // A listener added twice is told once; one removed while the document is telling others is
    // not told again.
    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);

    const std::string& FileName() const { return m_fileName; }
    void SetFileName(const std::string& name);
    const EditOptions& Options() const { return m_options; }
    // One display option (grids, colours, BG_N). UNDO is the ring's size, fixed when the document is
    // made: it is left as it is.
    void SetOption(std::int32_t EditOptions::*field, std::int32_t value);

    // --- history ---
    // A history step: the current state is kept as it is and the image being edited (the same
    // object, with the same pixels) continues as the new current state.
    ZImage* Backup();
    // The step of a stroke (mouse or keyboard), taken before its Down; the stroke lasts to its Up.
    ZImage* BeginStroke();
    // A tool is about to change the current image ("ZHostBeginChange"): a history step, except
    // during a stroke's Down, Drag or Up once the stroke has its step.
    void BeginChange();
    ZImage* Undo(std::string& status);
    ZImage* Redo(std::string& status);
    ZImage* CurrentImage() const { return m_history[static_cast<std::size_t>(m_current)].get(); }
    std::int32_t Slots() const { return static_cast<std::int32_t>(m_history.size()); }
    std::int32_t UndoSteps() const;
    std::int64_t HistoryBytesOwn() const;  // memory of this document's written slots

    // --- changed state ---
    // True when the current state is not what was loaded, made or last saved.
    bool Modified() const { return m_stamps[static_cast<std::size_t>(m_current)] != m_savedStamp; }
    // The current image was changed in place, without a history step.
    void MarkChanged();
    // The current state is what the document's file holds (or, for recovered work, is not).
    void MarkSaved();
    void MarkUnsaved();
    // Whether FileName names a file the document was read from or written to (a new image has none).
    bool HasFile() const { return m_hasFile; }
    void SetHasFile(bool hasFile);

    // --- current colour and palette ---
    std::int32_t ColourIndex() const { return m_colourIndex; }
    void SetColourIndex(std::int32_t index);  // 0 .. 255; others are ignored
    std::uint32_t CurrentColour() const { return EntryColour(m_colourIndex); }
    std::uint32_t EntryColour(std::int32_t index) const;
    void SetEntryColour(std::int32_t index, std::uint32_t colour);  // in place: no history step
    // An entry's opacity, 0 (fully transparent) .. 255 (opaque), from its fourth byte (255 - alpha).
    std::int32_t EntryAlpha(std::int32_t index) const;
    // A history step, then the entry's opacity (limited to 0 .. 255). False when nothing changes.
    bool SetEntryAlpha(std::int32_t index, std::int32_t alpha);
    // A history step, then `index` is the fully transparent entry: it becomes transparent and any
    // other fully transparent entry opaque, as a format with one transparent index keeps it. Partly
    // transparent entries stay. False when nothing changes.
    bool MakeTransparentEntry(std::int32_t index);
    void CopyPalette(const PaletteBlock& block);
    bool PaletteClipValid() const { return m_clipValid; }
    const PaletteBlock& PaletteClip() const { return m_clip; }  // sorted corners of what was copied
    // A history step, then the copied block with its top-left at cell (column, row), cut off at the
    // grid's edges. False (nothing done) when nothing was copied.
    bool PastePalette(std::int32_t column, std::int32_t row);
    // A history step, then a gradient over the block in reading order from its first to its last entry.
    void GradePalette(const PaletteBlock& block);
    // A history step, then the file's colours in the first entries.
    void LoadPalette(const document::Palette& palette);
    document::Palette PaletteOf() const;  // all 256 entries

    // --- palette operations ---
    // Each is one history step, told once as PaletteChanged; one that would change nothing takes
    // no step and returns false. A move of entries (sort, move, swap, remove unused) with
    // KeepPicture renumbers the pixels so the picture stays, and the current colour follows its
    // entry; with KeepIndices only the entries move. Blocks are read in reading order.
    // `block` null: all 256 entries.
    bool SortPalette(const PaletteBlock* block, document::SortKey key, bool reverse,
                     document::PaletteMode mode);
    // The block's entries as one run starting at index `to` (limited so the run fits); those between shift.
    bool MovePaletteEntries(const PaletteBlock& block, std::int32_t to, document::PaletteMode mode);
    bool SwapPaletteEntries(std::int32_t a, std::int32_t b, document::PaletteMode mode);
    // Pixels of equal entries go to the lowest of them (document::mergeDuplicates).
    bool MergeDuplicateEntries();
    // The used entries in front, in their order; the unused ones after them.
    bool RemoveUnusedEntries(document::PaletteMode mode);
    // At most `colours` entries stay in use, the pixels on the nearest of them (document::reduceColours).
    bool ReducePalette(std::int32_t colours);
    // The block's entries become a ramp from its first entry's colour to its last's; each entry keeps
    // its transparency.
    bool RampPalette(const PaletteBlock& block, const document::RampSpec& spec);

    // A trial of the operations above, for a dialog that shows one before it is confirmed: while it
    // lasts they change the current image in place, each one replacing the one tried before, with
    // no history step and no change of the saved state; EndPaletteTrial puts the palette, the
    // pixels and the current colour back as they were. A floating block stays as it is meanwhile.
    void BeginPaletteTrial();
    void EndPaletteTrial();
    bool InPaletteTrial() const { return m_trial != nullptr; }

    // --- saving ---
    // To FileName. Written marks the document saved.
    SaveResult Save(bool confirm);
    // To `path`; when written, the document takes that name and is saved.
    SaveResult SaveAs(const std::string& path, bool confirm);
    // Why the last Save or SaveAs failed, as the system put it; empty when not known.
    const std::string& LastSaveReason() const { return m_saveReason; }
    // Tiles of tileWidth x tileHeight named after FileName; the document stays as it is.
    document::SplitResult SaveSplit(std::int32_t tileWidth, std::int32_t tileHeight, bool confirm,
                                    bool firstOnly);

    // --- tools ---
    // The tool the views' strokes use: an index of the tool host's list, -1 with no tools.
    std::int32_t Tool() const { return m_currentTool; }
    void SetTool(std::int32_t tool);              // outside the list: ignored
    ZPlgtl* ToolHost() const { return m_tools; }  // may be null
    // A call of the current tool at `at` (null: where the last call or fill left the cursor). A Down
    // that begins a stroke first takes the stroke's one undo step.
    void UseTool(ToolCallKind kind, const ToolCursor* at, bool beginsStroke = false);
    // `at` null: the cursor and selection stay as the last call or fill left them.
    void CallTool(std::int32_t tool, ToolCallKind kind, const ToolCursor* at);
    ToolContext* ToolCallContext();  // the record every tool call receives
    void PrepareToolImage(ToolImage* image, const ToolCursor* at);
    void ApplyToolPalette();
    void ApplyToolAnime();
    void RefillToolImage(ToolImage* image);  // as PrepareToolImage, at the cursor a view tells
    void NotifyImageChanged(const CellRect* rect);
    void NotifyPaletteChanged();
    // The document a tool's GetActive names: the one the user activated last.
    static ZDocument* Active();
    static void SetActive(ZDocument* document);
    bool IsActive() const { return Active() == this; }

    // --- the histories' memory ---
    // All documents' written slots together stay within the budget: a step that would pass it drops
    // the oldest steps of its own document first, then of the others, never a current state; with
    // nothing left to drop the step is not taken.
    static void SetHistoryBudget(std::int64_t bytes);
    static std::int64_t HistoryBudget();
    static std::int64_t DefaultHistoryBudget();  // half the physical memory
    static std::int64_t HistoryBytes();          // all documents' written slots

    // --- pixel blocks ---
    // Each change is one history step and is announced through ImageChanged with the cells it
    // touched; a command that would change no cell (a selection wholly outside the image) takes no
    // step and says nothing.
    // The selected cells (corners in either order, clipped to the image) with all 256 entries of the
    // palette and BG_N as the transparent index; empty when no cell of the selection is on the image.
    document::PixelBlock CopyBlock(const CellRect& selection) const;
    // CopyBlock, then the cells filled with BG_N.
    document::PixelBlock CutBlock(const CellRect& selection);
    // The cells filled with BG_N; false when none is on the image.
    bool DeleteBlock(const CellRect& selection);
    // `block` written with its top-left cell at (x, y), cut off at the image's edges; with
    // `transparent`, cells of its transparent index leave the image as it is. Its indices are taken as
    // they stand (a block from another palette is mapped first: document::mapBlock).
    bool CommitBlock(const document::PixelBlock& block, std::int32_t x, std::int32_t y, bool transparent);
    // A floating block as it shows: the cells it was lifted from at BG_N, then the block.
    bool CommitFloating(const document::FloatingBlock& floating);

    // --- the canvas ---
    // Sides a canvas may have: those of a new image.
    static constexpr std::int32_t kMaxCanvasSide = ZImage::kMaxSide;
    static bool CanvasSizeAcceptable(std::int64_t width, std::int64_t height) {
        return width >= 1 && height >= 1 && width <= kMaxCanvasSide && height <= kMaxCanvasSide;
    }
    // Where the image stands on a resized canvas, in reading order of a 3 x 3 grid.
    enum class CanvasAnchor : std::int32_t {
        TopLeft,
        Top,
        TopRight,
        Left,
        Centre,
        Right,
        BottomLeft,
        Bottom,
        BottomRight,
    };
    enum class CanvasResult {
        Changed,      // one history step, announced as ImageChanged for the whole image
        Unchanged,    // the size it has, or a crop to the whole image: no step
        BadSize,      // a side below 1 or above kMaxCanvasSide
        NoSelection,  // a crop whose selection has no cell on the image
        Failed,       // no room for the new image (or the image is not 8-bit)
    };
    // The offset of the image's top-left cell on a canvas of `width` x `height`: a centred axis puts
    // the odd cell on the right or at the bottom, growing or shrinking, so the same change back
    // restores the image.
    static std::int64_t CanvasOffset(std::int32_t from, std::int32_t to, std::int32_t third);
    // A canvas of `width` x `height` with the image placed by `anchor`, the new cells at BG_N and the
    // image cut where it does not reach. Palette and animation block stay. A floating block is
    // committed first, as its own step.
    CanvasResult ResizeCanvas(std::int32_t width, std::int32_t height, CanvasAnchor anchor);
    // The canvas becomes the selected cells (corners in either order, clipped to the image, as the
    // block commands read them).
    CanvasResult CropToSelection(const CellRect& selection);

    // --- the floating block ---
    // At most one block floats over the current image, seen by every view and written by nothing
    // until it is committed. Any change that takes a history step (a stroke, a block or palette
    // command) and any save commit it first, as its own step. Undo while it floats drops it and does
    // nothing else; Redo while it floats does nothing (nothing is newer than the float).
    const document::FloatingBlock* Floating() const { return m_floating ? &*m_floating : nullptr; }
    // The selected cells (clipped to the image) become the float, lifted, transparent at BG_N, at
    // their place; nothing is written yet. False, and no float, when no cell is on the image.
    bool LiftBlock(const CellRect& selection);
    // `block` floats with its top-left cell at (x, y). False for an empty block.
    bool FloatBlock(document::PixelBlock block, std::int64_t x, std::int64_t y, bool transparent);
    // False when nothing floats or the float stays where it is.
    bool MoveFloating(std::int64_t dx, std::int64_t dy);
    bool MoveFloatingTo(std::int64_t x, std::int64_t y);
    // The flip tool's operation on the float; a turn keeps its centre. False when nothing floats or
    // no room could be had.
    bool TurnFloating(document::BlockTurn turn);
    // Writes the float as it shows, one history step, and the float goes; false when nothing
    // floated or it touched no cell of the image (then it goes all the same, with no step).
    bool CommitFloating();
    // The float goes and nothing is written: a dropped move leaves the image as it was.
    bool DropFloating();

    // --- the frame table ---
    // The current image's animation block read as ZUBO's frame table; nullopt when the block is
    // another program's, which the document passes on untouched and does not edit.
    std::optional<document::FrameTable> Frames() const;
    // A history step, then `table` as the block, told as AnimeChanged. False, with no step, when it
    // is the table the image has, the block is another program's, or no room could be had.
    bool SetFrames(const document::FrameTable& table);

    // --- the drawing clip ---
    // While a clip is set (a view showing one frame of a sheet), tool calls (the calls of a stroke,
    // a tool dialog and its later changes) and block commits change only the clip's cells: whatever
    // such a change wrote outside it is put back from the state before the change, the one its history
    // step keeps (a copy when no step could be had). Null: no clip.
    void SetDrawClip(const CellRect* clip);
    const CellRect* DrawClip() const { return m_drawClip ? &*m_drawClip : nullptr; }
    // A tool refreshed `rect` (null: all) after changing the image from its dialog: the clip applies
    // to a change it began with ZHostBeginChange, then the views are told.
    void ToolRefreshed(const CellRect* rect);

private:
    struct ToolRecords;
    void SetupToolRecords();
    bool Written(std::int32_t slot) const;
    std::int32_t Next(std::int32_t slot) const;
    std::int32_t Previous(std::int32_t slot) const;
    bool FitBudget(std::int64_t need, std::int32_t reuse);
    std::int32_t OldestUndoSlot(std::int32_t keep) const;  // -1: none other than `keep`
    void DropSlot(std::int32_t slot);
    // A history step. Without `replacement` the current state is copied and editing continues on
    // the same image object; with one, it becomes the current image and the image that was current
    // is kept untouched as the earlier state (with no room for a step it replaces it in place).
    ZImage* Step(std::unique_ptr<ZImage> replacement);
    // The image moved by (dx, dy) onto a width x height canvas of BG_N: one step, told as a whole.
    CanvasResult Reframe(std::int32_t width, std::int32_t height, std::int64_t dx, std::int64_t dy);
    SaveResult SaveTo(const std::string& path, bool confirm);
    void NoteModified();  // tells the listeners when Modified() has turned
    template <class Call>
    void Tell(Call call);
    void PutEntryColour(std::int32_t index, std::uint32_t colour);  // SetEntryColour untold
    // The entries (a full table) and the pixels through their table, as one step or within a trial;
    // the current colour becomes `colourIndex`.
    bool ApplyPaletteChange(const document::PaletteChange& change, std::int32_t colourIndex);
    bool Reorder(const document::EntryOrder& order, document::PaletteMode mode);
    bool PaletteEditable() const;  // an 8-bit image with its 256 entries
    document::BlockPalette Entries() const;
    document::UseCounts Counts() const;
    struct PaletteTrial;
    std::unique_ptr<PaletteTrial> m_trial;
    void RestoreTrial();

    ZPlgtl* m_tools;
    ZPlgin* m_files;
    WindowHandle m_window;
    std::string m_fileName;
    std::string m_saveReason;  // of the last failed Save or SaveAs
    EditOptions m_options;
    std::vector<Listener*> m_listeners;

    // The undo ring: a slot whose image has no bitmap has never been written (or was dropped).
    std::vector<std::unique_ptr<ZImage>> m_history;
    std::vector<std::uint64_t> m_stamps;  // per slot: which state it holds
    std::int32_t m_current = 0;
    std::int32_t m_newest = 0;
    std::uint64_t m_nextStamp = 1;
    std::uint64_t m_savedStamp = 0;
    bool m_hasFile = true;
    bool m_strokeStep = false;       // a step was taken for the stroke under way (until its Up)
    std::int32_t m_strokeCalls = 0;  // Down, Drag or Up calls running
    bool m_toldModified = false;     // what the listener last heard

    std::int32_t m_colourIndex = 0;
    std::int32_t m_currentTool = -1;
    std::array<std::uint32_t, 256> m_clipColours{};
    PaletteBlock m_clip;
    bool m_clipValid = false;

    std::unique_ptr<ToolRecords> m_tool;
    std::optional<document::FloatingBlock> m_floating;

    std::optional<CellRect> m_drawClip;
    // The slot the last history step left the earlier state in, and that state's stamp; -1 when the
    // last step kept no earlier state.
    std::int32_t m_stepBefore = -1;
    std::uint64_t m_stepBeforeStamp = 0;
    bool m_changeStep = false;             // the last step was asked for by a tool outside a stroke
    bool m_clipping = false;               // a clipped change is under way
    std::vector<std::uint8_t> m_clipCopy;  // the pixels before it, when no step holds them
    bool StepHoldsBefore() const;          // the last step's earlier state is still at hand
    // A change begins: `stepTaken` when the step just taken holds the state before it.
    void BeginClip(bool stepTaken);
    // Puts back the cells outside the clip the change wrote; tells the views of them with `tell`.
    void ApplyClip(bool tell);
    void EndClip();
    void TellFloating(const CellRect* before, const CellRect* after);
};
