// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/zdocument.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "image/draw.h"
#include "platform/colour.h"
#include "platform/memory.h"
#include "platform/toolchange.h"
#include "platform/zassert.h"
#include "plugin-host/contract/zbt.h"
#include "plugin-host/zplgin.h"
#include "plugin-host/zplgtl.h"

namespace {

constexpr const char* kUnit = "zdocument";
constexpr const char* kUndoText = "アンドゥ";
constexpr const char* kRedoText = "リドゥ";
constexpr const char* kNoHistory = "これ以上の履歴はありません。";
constexpr std::int32_t kCells = ZDocument::kPaletteColumns;

std::vector<ZDocument*>& registry() {
    static std::vector<ZDocument*> live;
    return live;
}

ZDocument* g_active = nullptr;
std::int64_t g_budget = 0;  // 0: not set, the default applies

ZDocument* liveDocument(void* document) {
    auto& live = registry();
    auto it = std::find(live.begin(), live.end(), static_cast<ZDocument*>(document));
    return it == live.end() ? nullptr : *it;
}

bool inGrid(std::int32_t c, std::int32_t r) { return c >= 0 && c < kCells && r >= 0 && r < kCells; }

std::int64_t slotBytes(const ZImage& image) {
    if (!image.Dib) return 0;
    return static_cast<std::int64_t>(image.Dib->pixels.size() + image.Dib->colours.size()) +
           std::int64_t{std::max(image.Anime.frames, 0)} * static_cast<std::int64_t>(sizeof(AnimeFrame));
}

}  // namespace

// The records every tool call of this document receives; their addresses never change, because a
// tool dialog keeps them after its call has returned.
// What a palette trial puts back: the entries and current colour it began with, and the pixels once
// a tried operation renumbered them.
struct ZDocument::PaletteTrial {
    document::BlockPalette entries{};
    std::int32_t colourIndex = 0;
    std::vector<std::uint8_t> pixels;
    bool pixelsChanged = false;
};

struct ZDocument::ToolRecords {
    ToolContext Context{};
    ToolImage Target{};
    ToolCallbacks Host{};
    std::uint8_t PalBuffer[ZBT_PALETTE_SIZE] = {};
    ToolAnime AnimeBuffer{};
    std::vector<AnimeFrame> AnimeTable;  // AnimeBuffer.table points here while it is ours
};

// --- host functions lent to the tools ---------------------------------------------------------
// A tool may call these from a dialog long after its call; a document that has closed is never
// reached (its dialogs are closed and every Document naming it is pointed back), and the check
// against the live list keeps a stale pointer harmless all the same. No exception leaves them.
extern "C" {
static void ZBT_CALL hostRefresh(void* document, const ToolRect* rect) {
    try {
        if (ZDocument* doc = liveDocument(document)) {
            // A tool refreshes what it changed; changes made from a dialog take no history step.
            if (rect) {
                const CellRect r{rect->Left, rect->Top, rect->Right, rect->Bottom};
                doc->ToolRefreshed(&r);
            } else {
                doc->ToolRefreshed(nullptr);
            }
        }
    } catch (...) {
    }
}

static void ZBT_CALL hostRefill(void* document, ToolImage* image) {
    try {
        if (ZDocument* doc = liveDocument(document); doc && image) doc->RefillToolImage(image);
    } catch (...) {
    }
}

static void* ZBT_CALL hostGetActive(void*) { return ZDocument::Active(); }

// ZHostBeginChange (contract/zhost.h), through the platform layer that exports it.
static void hostBeginChange(void* document) {
    try {
        if (ZDocument* doc = liveDocument(document)) doc->BeginChange();
    } catch (...) {
    }
}

static void ZBT_CALL hostApplyPalette(void* document) {
    try {
        if (ZDocument* doc = liveDocument(document)) doc->ApplyToolPalette();
    } catch (...) {
    }
}

static void ZBT_CALL hostApplyAnime(void* document) {
    try {
        if (ZDocument* doc = liveDocument(document)) doc->ApplyToolAnime();
    } catch (...) {
    }
}
}

// --- creation and destruction -----------------------------------------------------------------

ZDocument::ZDocument(ZPlgtl* tools, ZPlgin* files, std::unique_ptr<ZImage> image, const EditOptions* options,
                     std::string fileName, WindowHandle window)
    : m_tools(tools), m_files(files), m_window(window), m_fileName(std::move(fileName)) {
    ZASSERT(kUnit, image != nullptr);
    if (options) m_options = *options;
    m_tool = std::make_unique<ToolRecords>();

    // The ring: UNDO + 1 slots, never more; a negative UNDO counts as 0. Options.UNDO then holds the
    // slot count.
    const std::int32_t undo = std::clamp<std::int32_t>(m_options.UNDO, 0, kMaxHistory);
    m_options.UNDO = undo + 1;
    m_history.resize(static_cast<std::size_t>(m_options.UNDO));
    m_stamps.assign(m_history.size(), 0);
    for (auto& slot : m_history) slot = std::make_unique<ZImage>();
    if (!m_history[0]->Copy(*image)) {
        // No memory for the copy: the handed image itself becomes slot 0, so the document always
        // shows an image with pixels.
        m_history[0] = std::move(image);
    }
    image.reset();
    m_stamps[0] = m_nextStamp++;
    m_savedStamp = m_stamps[0];

    m_currentTool = m_tools && m_tools->Count() > 0 ? 0 : -1;
    SetupToolRecords();
    registry().push_back(this);
    platform::setBeginChangeHandler(hostBeginChange);
}

ZDocument::~ZDocument() {
    auto& live = registry();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (g_active == this) g_active = nullptr;
    // A dialog of another document may have switched that document's records to this one.
    for (ZDocument* other : live) {
        if (other->m_tool && other->m_tool->Host.Document == this) {
            other->m_tool->Host.Document = other;
            other->PrepareToolImage(&other->m_tool->Target, nullptr);
        }
    }
}

void ZDocument::SetupToolRecords() {
    ToolRecords& t = *m_tool;
    t.Context.Target = &t.Target;
    t.Context.Host = &t.Host;
    t.Context.Private = nullptr;
    t.Host.Module = nullptr;
    t.Host.Window = m_window;
    t.Host.Document = this;
    t.Host.Refresh = hostRefresh;
    t.Host.Refill = hostRefill;
    t.Host.GetActive = hostGetActive;
    t.Host.ApplyPalette = hostApplyPalette;
    t.Host.ApplyAnime = hostApplyAnime;
    t.AnimeBuffer = ToolAnime{0, 0, nullptr};
}

ZDocument* ZDocument::Active() { return g_active; }
void ZDocument::SetActive(ZDocument* document) { g_active = document; }

template <class Call>
void ZDocument::Tell(Call call) {
    // A listener may go (or another come) while it is told: each of those present at the start is
    // told unless it has gone.
    const std::vector<Listener*> listeners = m_listeners;
    for (Listener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) call(*listener);
}

void ZDocument::AddListener(Listener* listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ZDocument::RemoveListener(Listener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void ZDocument::NotifyImageChanged(const CellRect* rect) {
    Tell([rect](Listener& l) { l.ImageChanged(rect); });
}

void ZDocument::NotifyPaletteChanged() {
    Tell([](Listener& l) { l.PaletteChanged(); });
}

void ZDocument::SetFileName(const std::string& name) {
    if (name == m_fileName) return;
    m_fileName = name;
    Tell([](Listener& l) { l.NameChanged(); });
}

void ZDocument::SetHasFile(bool hasFile) {
    if (hasFile == m_hasFile) return;
    m_hasFile = hasFile;
    Tell([](Listener& l) { l.NameChanged(); });
}

void ZDocument::SetOption(std::int32_t EditOptions::*field, std::int32_t value) {
    if (field == &EditOptions::UNDO || m_options.*field == value) return;
    m_options.*field = value;
    Tell([](Listener& l) { l.OptionsChanged(); });
}

// --- history ----------------------------------------------------------------------------------

bool ZDocument::Written(std::int32_t slot) const {
    const auto& image = m_history[static_cast<std::size_t>(slot)];
    return image && image->Dib;
}

std::int32_t ZDocument::Next(std::int32_t slot) const { return slot + 1 == Slots() ? 0 : slot + 1; }
std::int32_t ZDocument::Previous(std::int32_t slot) const { return slot == 0 ? Slots() - 1 : slot - 1; }

std::int32_t ZDocument::UndoSteps() const {
    std::int32_t steps = 0;
    for (std::int32_t p = Previous(m_current); p != m_newest && p != m_current && Written(p); p = Previous(p))
        ++steps;
    return steps;
}

std::int64_t ZDocument::HistoryBytesOwn() const {
    std::int64_t total = 0;
    for (const auto& slot : m_history)
        if (slot) total += slotBytes(*slot);
    return total;
}

std::int32_t ZDocument::OldestUndoSlot(std::int32_t keep) const {
    std::int32_t oldest = -1;
    for (std::int32_t p = Previous(m_current); p != m_newest && p != m_current && Written(p); p = Previous(p))
        if (p != keep) oldest = p;
    return oldest;
}

void ZDocument::DropSlot(std::int32_t slot) {
    m_history[static_cast<std::size_t>(slot)]->FreeDib();
    m_stamps[static_cast<std::size_t>(slot)] = 0;
}

bool ZDocument::FitBudget(std::int64_t need, std::int32_t reuse) {
    const std::int64_t budget = HistoryBudget();
    auto used = [&] { return HistoryBytes() - slotBytes(*m_history[static_cast<std::size_t>(reuse)]); };
    while (used() + need > budget) {
        // This document's oldest state first; then that of the document with the most steps left,
        // so one large document cannot leave the others without any undo.
        if (const std::int32_t own = OldestUndoSlot(reuse); own >= 0) {
            DropSlot(own);
            continue;
        }
        ZDocument* richest = nullptr;
        for (ZDocument* other : registry())
            if (other != this && other->UndoSteps() > 0 &&
                (!richest || other->UndoSteps() > richest->UndoSteps()))
                richest = other;
        if (!richest) return false;
        richest->DropSlot(richest->OldestUndoSlot(-1));
        const std::int32_t left = richest->UndoSteps();
        richest->Tell([left](Listener& l) { l.HistoryChanged(HistoryEvent::Trim, left); });
    }
    return true;
}

ZImage* ZDocument::Backup() { return Step(nullptr); }

ZImage* ZDocument::Step(std::unique_ptr<ZImage> replacement) {
    // A floating block is older than the change that asks for this step: it goes in first.
    if (m_floating) CommitFloating();
    m_changeStep = false;
    // A clipped change that stands on the last step's earlier state keeps it should this step fail.
    if (!m_clipping || !m_clipCopy.empty()) m_stepBefore = -1;
    const std::int32_t old = m_current;
    const std::int32_t next = Next(old);
    // Without a step the replacement takes the current slot; what was there is gone.
    const auto replaceInPlace = [&] {
        if (replacement) m_history[static_cast<std::size_t>(old)] = std::move(replacement);
    };
    if (next != old) {
        // Redo ends here, whatever happens below. The undone states are freed: left in the ring, the
        // walk back would reach them as if they were older than the states before them.
        if (m_newest != old) {
            const std::int32_t newest = m_newest;
            m_newest = old;
            for (std::int32_t p = Next(next); p != old && Written(p); p = Next(p)) {
                DropSlot(p);
                if (p == newest) break;
            }
        }
        const std::int32_t stepsBefore = UndoSteps();
        const bool replaced = replacement != nullptr;
        bool fits = FitBudget(slotBytes(replaced ? *replacement : *CurrentImage()), next);
        if (fits && replaced)
            m_history[static_cast<std::size_t>(next)] = std::move(replacement);
        else if (fits)
            fits = m_history[static_cast<std::size_t>(next)]->Copy(
                       *m_history[static_cast<std::size_t>(old)]) != nullptr;
        if (!fits) {
            // No room for the step: stay on the current state and take no backup. A failed copy
            // leaves its slot unwritten, so neither undo nor redo can reach it.
            m_newest = old;
            replaceInPlace();
            MarkChanged();  // what follows changes the current state in place
            const std::int32_t left = UndoSteps();
            Tell([left](Listener& l) { l.HistoryChanged(HistoryEvent::Trim, left); });
            return CurrentImage();
        }
        // The copy stays behind as the earlier state and the image being edited moves on to the new
        // slot, so pixels a tool or a view holds keep addressing the current image. A replacement
        // leaves the image that was current as the earlier state as it is.
        if (!replaced)
            std::swap(m_history[static_cast<std::size_t>(old)], m_history[static_cast<std::size_t>(next)]);
        m_current = next;
        m_newest = next;
        m_stepBefore = old;
        m_stepBeforeStamp = m_stamps[static_cast<std::size_t>(old)];
        m_clipCopy.clear();  // the step holds the state before the change now
        MarkChanged();       // a state of its own, whatever the slot held before
        // The step itself may have overwritten the oldest state of a full ring; only a drop by the
        // budget is news.
        const std::int32_t left = UndoSteps();
        const HistoryEvent event =
            left < std::min(stepsBefore + 1, Slots() - 1) ? HistoryEvent::Trim : HistoryEvent::Step;
        Tell([event, left](Listener& l) { l.HistoryChanged(event, left); });
        return CurrentImage();
    }
    replaceInPlace();
    MarkChanged();  // one slot: no history; what follows changes the state in place
    return CurrentImage();
}

ZImage* ZDocument::BeginStroke() {
    m_strokeStep = true;
    return Backup();
}

void ZDocument::BeginChange() {
    // A stroke's calls share the one step of the stroke; anything else gets a step of its own.
    if (m_strokeCalls == 0) {
        Backup();
        m_changeStep = true;
    } else if (!m_strokeStep) {
        BeginStroke();
    }
}

ZImage* ZDocument::Undo(std::string& status) {
    status = kUndoText;
    // The float took no step of its own: undoing it is letting it go.
    if (DropFloating()) return CurrentImage();
    m_stepBefore = -1;
    const std::int32_t p = Previous(m_current);
    if (p == m_newest || !Written(p)) {
        status = kNoHistory;
        return CurrentImage();
    }
    m_current = p;
    NoteModified();
    const std::int32_t left = UndoSteps();
    Tell([left](Listener& l) { l.HistoryChanged(HistoryEvent::Undo, left); });
    return CurrentImage();
}

ZImage* ZDocument::Redo(std::string& status) {
    status = kRedoText;
    if (m_current == m_newest || m_floating) {
        status = kNoHistory;
        return CurrentImage();
    }
    m_stepBefore = -1;
    m_current = Next(m_current);
    NoteModified();
    const std::int32_t left = UndoSteps();
    Tell([left](Listener& l) { l.HistoryChanged(HistoryEvent::Redo, left); });
    return CurrentImage();
}

void ZDocument::MarkChanged() {
    m_stamps[static_cast<std::size_t>(m_current)] = m_nextStamp++;
    NoteModified();
}

void ZDocument::MarkSaved() {
    m_savedStamp = m_stamps[static_cast<std::size_t>(m_current)];
    NoteModified();
}

void ZDocument::MarkUnsaved() {
    m_savedStamp = 0;
    NoteModified();
}

void ZDocument::NoteModified() {
    const bool modified = Modified();
    if (modified == m_toldModified) return;
    m_toldModified = modified;
    Tell([modified](Listener& l) { l.ModifiedChanged(modified); });
}

// --- the histories' memory ----------------------------------------------------------------------

void ZDocument::SetHistoryBudget(std::int64_t bytes) { g_budget = bytes > 0 ? bytes : 0; }

std::int64_t ZDocument::HistoryBudget() { return g_budget > 0 ? g_budget : DefaultHistoryBudget(); }

std::int64_t ZDocument::DefaultHistoryBudget() {
    const std::size_t physical = platform::physicalMemoryBytes();
    // A system that does not tell gets room for the largest image's full ring.
    if (physical == 0) return (kMaxHistory + 1) * ZImage::kMaxBytes;
    return static_cast<std::int64_t>(std::min<std::size_t>(physical / 2, INT64_MAX));
}

std::int64_t ZDocument::HistoryBytes() {
    std::int64_t total = 0;
    for (const ZDocument* doc : registry()) total += doc->HistoryBytesOwn();
    return total;
}

// --- current colour and palette -----------------------------------------------------------------

void ZDocument::SetColourIndex(std::int32_t index) {
    if (index < 0 || index > 255 || index == m_colourIndex) return;
    m_colourIndex = index;
    Tell([index](Listener& l) { l.ColourChanged(index); });
}

std::uint32_t ZDocument::EntryColour(std::int32_t index) const {
    std::uint8_t entry[4] = {};
    CurrentImage()->GetPalette(index, 1, entry);
    return colour::fromEntry(entry);
}

void ZDocument::PutEntryColour(std::int32_t index, std::uint32_t colour) {
    // A new colour keeps the entry's transparency.
    std::uint8_t entry[4] = {};
    CurrentImage()->GetPalette(index, 1, entry);
    const std::uint8_t clear = entry[3];
    colour::toEntry(colour, entry);
    entry[3] = clear;
    CurrentImage()->SetPalette(index, 1, entry);
    MarkChanged();
}

std::int32_t ZDocument::EntryAlpha(std::int32_t index) const {
    if (index < 0 || index >= CurrentImage()->Palsize) return 255;
    std::uint8_t entry[4] = {};
    CurrentImage()->GetPalette(index, 1, entry);
    return static_cast<std::int32_t>(colour::alphaOf(entry));
}

bool ZDocument::SetEntryAlpha(std::int32_t index, std::int32_t alpha) {
    if (index < 0 || index >= std::min(CurrentImage()->Palsize, 256)) return false;
    alpha = std::clamp(alpha, 0, 255);
    if (EntryAlpha(index) == alpha) return false;
    Backup();
    std::uint8_t entry[4] = {};
    CurrentImage()->GetPalette(index, 1, entry);
    entry[3] = static_cast<std::uint8_t>(255 - alpha);
    CurrentImage()->SetPalette(index, 1, entry);
    MarkChanged();
    NotifyPaletteChanged();
    return true;
}

bool ZDocument::MakeTransparentEntry(std::int32_t index) {
    const std::int32_t n = std::min(CurrentImage()->Palsize, 256);
    if (index < 0 || index >= n) return false;
    std::uint8_t entries[4 * 256] = {};
    CurrentImage()->GetPalette(0, n, entries);
    bool changes = entries[4 * index + 3] != 255;
    for (int i = 0; i < n; ++i) changes |= i != index && entries[4 * i + 3] == 255;
    if (!changes) return false;
    for (int i = 0; i < n; ++i)
        if (entries[4 * i + 3] == 255) entries[4 * i + 3] = 0;
    entries[4 * index + 3] = 255;
    Backup();
    CurrentImage()->SetPalette(0, n, entries);
    MarkChanged();
    NotifyPaletteChanged();
    return true;
}

void ZDocument::SetEntryColour(std::int32_t index, std::uint32_t colour) {
    PutEntryColour(index, colour);
    NotifyPaletteChanged();
}

void ZDocument::CopyPalette(const PaletteBlock& block) {
    const auto [x0, x1] = std::minmax(block.x0, block.x1);
    const auto [y0, y1] = std::minmax(block.y0, block.y1);
    if (!inGrid(x0, y0) || !inGrid(x1, y1)) return;
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x)
            m_clipColours[static_cast<std::size_t>(y * kCells + x)] = EntryColour(y * kCells + x);
    m_clip = PaletteBlock{x0, y0, x1, y1};
    m_clipValid = true;
}

bool ZDocument::PastePalette(std::int32_t column, std::int32_t row) {
    if (!m_clipValid) return false;
    Backup();
    for (std::int32_t y = m_clip.y0; y <= m_clip.y1; ++y) {
        for (std::int32_t x = m_clip.x0; x <= m_clip.x1; ++x) {
            const std::int32_t ty = y - m_clip.y0 + row;
            const std::int32_t tx = x - m_clip.x0 + column;
            if (!inGrid(tx, ty)) continue;  // cut off at the grid's edges, never wrapped
            PutEntryColour(ty * kCells + tx, m_clipColours[static_cast<std::size_t>(y * kCells + x)]);
        }
    }
    NotifyPaletteChanged();
    return true;
}

void ZDocument::GradePalette(const PaletteBlock& block) {
    Backup();
    const auto [x0, x1] = std::minmax(block.x0, block.x1);
    const auto [y0, y1] = std::minmax(block.y0, block.y1);
    if (!inGrid(x0, y0) || !inGrid(x1, y1)) return;
    const std::int32_t n = (x1 - x0 + 1) * (y1 - y0 + 1) - 1;
    if (n == 0) return;  // one cell: no change
    const std::uint32_t start = EntryColour(y0 * kCells + x0);
    const std::uint32_t end = EntryColour(y1 * kCells + x1);
    // Per channel (red, green, blue): a 32-bit float accumulator and step, each sum stored as a
    // 32-bit float again; a cell takes a + 0.5 truncated.
    float acc[3];
    float step[3];
    const int shift[3] = {0, 8, 16};
    for (int i = 0; i < 3; ++i) {
        const double first = static_cast<double>((start >> shift[i]) & 0xFF);
        const double last = static_cast<double>((end >> shift[i]) & 0xFF);
        acc[i] = static_cast<float>(first);
        step[i] = static_cast<float>((last - first) / n);
    }
    for (std::int32_t y = y0; y <= y1; ++y) {
        for (std::int32_t x = x0; x <= x1; ++x) {
            std::uint32_t colour = 0;
            for (int i = 0; i < 3; ++i) {
                const auto value = static_cast<std::int64_t>(static_cast<double>(acc[i]) + 0.5);
                colour |= static_cast<std::uint32_t>(value & 0xFF) << shift[i];
            }
            PutEntryColour(y * kCells + x, colour);
            for (int i = 0; i < 3; ++i)
                acc[i] = static_cast<float>(static_cast<double>(acc[i]) + static_cast<double>(step[i]));
        }
    }
    NotifyPaletteChanged();
}

void ZDocument::LoadPalette(const document::Palette& palette) {
    Backup();
    document::applyPaletteToImage(palette, *CurrentImage());
    MarkChanged();
    NotifyPaletteChanged();
}

document::Palette ZDocument::PaletteOf() const { return document::paletteOfImage(*CurrentImage()); }

// --- palette operations -------------------------------------------------------------------------

bool ZDocument::PaletteEditable() const {
    const ZImage& image = *CurrentImage();
    return image.Bits && image.Depth == 8 && image.Palsize == 256;
}

document::BlockPalette ZDocument::Entries() const {
    document::BlockPalette entries{};
    CurrentImage()->GetPalette(0, 256, entries.data());
    return entries;
}

document::UseCounts ZDocument::Counts() const {
    const ZImage& image = *CurrentImage();
    return document::useCounts(
        image.Bits, static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
}

void ZDocument::RestoreTrial() {
    ZImage& image = *CurrentImage();
    image.SetPalette(0, 256, m_trial->entries.data());
    if (m_trial->pixelsChanged) {
        std::memcpy(image.Bits, m_trial->pixels.data(), m_trial->pixels.size());
        m_trial->pixelsChanged = false;
    }
    m_colourIndex = m_trial->colourIndex;
}

bool ZDocument::ApplyPaletteChange(const document::PaletteChange& change, std::int32_t colourIndex) {
    const std::size_t n =
        static_cast<std::size_t>(CurrentImage()->Width) * static_cast<std::size_t>(CurrentImage()->Height);
    if (m_trial) {
        // Each trial replaces the one before: from the state the trial began with.
        RestoreTrial();
        if (change.pixelsChange && m_trial->pixels.size() != n) {
            try {
                m_trial->pixels.assign(CurrentImage()->Bits, CurrentImage()->Bits + n);
            } catch (const std::bad_alloc&) {
                m_trial->pixels.clear();
                NotifyPaletteChanged();
                return false;  // no room to keep the pixels: the trial shows nothing
            }
        }
        m_trial->pixelsChanged = change.pixelsChange;
    } else {
        if (change.palette == Entries() && !change.pixelsChange && colourIndex == m_colourIndex) return false;
        Backup();
    }
    ZImage& image = *CurrentImage();
    image.SetPalette(0, 256, change.palette.data());
    if (change.pixelsChange) document::remapPixels(image.Bits, n, change.pixels);
    const bool colourMoves = colourIndex != m_colourIndex;
    m_colourIndex = colourIndex;
    NotifyPaletteChanged();
    if (colourMoves) Tell([colourIndex](Listener& l) { l.ColourChanged(colourIndex); });
    return true;
}

bool ZDocument::Reorder(const document::EntryOrder& order, document::PaletteMode mode) {
    if (order == document::identityOrder()) {
        if (m_trial) ApplyPaletteChange(document::reorder(Entries(), order, mode), m_trial->colourIndex);
        return false;
    }
    // From the trial's start, each trial being computed on what the document had.
    if (m_trial) RestoreTrial();
    std::int32_t colour = m_colourIndex;
    if (mode == document::PaletteMode::KeepPicture)
        for (std::int32_t i = 0; i < 256; ++i)
            if (order[static_cast<std::size_t>(i)] == m_colourIndex) colour = i;
    return ApplyPaletteChange(document::reorder(Entries(), order, mode), colour);
}

bool ZDocument::SortPalette(const PaletteBlock* block, document::SortKey key, bool reverse,
                            document::PaletteMode mode) {
    if (!PaletteEditable()) return false;
    if (!m_trial) CommitFloating();  // its pixels are counted and renumbered with the rest
    if (m_trial) RestoreTrial();
    const std::vector<std::uint8_t> entries =
        block ? document::blockEntries(block->x0, block->y0, block->x1, block->y1)
              : document::blockEntries(0, 0, 15, 15);
    const document::UseCounts counts = key == document::SortKey::UseCount ? Counts() : document::UseCounts{};
    return Reorder(document::sortOrder(Entries(), counts, entries, key, reverse), mode);
}

bool ZDocument::MovePaletteEntries(const PaletteBlock& block, std::int32_t to, document::PaletteMode mode) {
    if (!PaletteEditable()) return false;
    if (!m_trial) CommitFloating();  // its pixels are counted and renumbered with the rest
    return Reorder(document::moveOrder(document::blockEntries(block.x0, block.y0, block.x1, block.y1), to),
                   mode);
}

bool ZDocument::SwapPaletteEntries(std::int32_t a, std::int32_t b, document::PaletteMode mode) {
    if (!PaletteEditable() || a < 0 || a > 255 || b < 0 || b > 255) return false;
    if (!m_trial) CommitFloating();
    return Reorder(document::swapOrder(a, b), mode);
}

bool ZDocument::RemoveUnusedEntries(document::PaletteMode mode) {
    if (!PaletteEditable()) return false;
    if (!m_trial) CommitFloating();  // its pixels are counted and renumbered with the rest
    if (m_trial) RestoreTrial();
    return Reorder(document::usedFirstOrder(Counts()), mode);
}

bool ZDocument::MergeDuplicateEntries() {
    if (!PaletteEditable()) return false;
    if (!m_trial) CommitFloating();  // its pixels are counted and renumbered with the rest
    if (m_trial) RestoreTrial();
    const document::PaletteChange change = document::mergeDuplicates(Entries(), Counts());
    if (!change.pixelsChange && !m_trial) return false;
    return ApplyPaletteChange(change, m_colourIndex) && change.pixelsChange;
}

bool ZDocument::ReducePalette(std::int32_t colours) {
    if (!PaletteEditable()) return false;
    if (!m_trial) CommitFloating();  // its pixels are counted and renumbered with the rest
    if (m_trial) RestoreTrial();
    const document::PaletteChange change = document::reduceColours(Entries(), Counts(), colours);
    if (!change.pixelsChange && !m_trial) return false;
    return ApplyPaletteChange(change, m_colourIndex) && change.pixelsChange;
}

bool ZDocument::RampPalette(const PaletteBlock& block, const document::RampSpec& spec) {
    if (!PaletteEditable()) return false;
    if (!m_trial) CommitFloating();  // its pixels are counted and renumbered with the rest
    if (m_trial) RestoreTrial();
    const std::vector<std::uint8_t> entries = document::blockEntries(block.x0, block.y0, block.x1, block.y1);
    document::PaletteChange change;
    change.palette = Entries();
    change.pixels = document::identityMap();
    const std::vector<std::uint32_t> ramp = document::rampColours(
        document::entryRgb(change.palette, entries.front()),
        document::entryRgb(change.palette, entries.back()), static_cast<int>(entries.size()), spec);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        std::uint8_t* e = change.palette.data() + 4 * entries[k];
        e[0] = static_cast<std::uint8_t>(ramp[k]);
        e[1] = static_cast<std::uint8_t>(ramp[k] >> 8);
        e[2] = static_cast<std::uint8_t>(ramp[k] >> 16);
    }
    return ApplyPaletteChange(change, m_colourIndex);
}

void ZDocument::BeginPaletteTrial() {
    if (m_trial) return;
    m_trial = std::make_unique<PaletteTrial>();
    m_trial->entries = Entries();
    m_trial->colourIndex = m_colourIndex;
}

void ZDocument::EndPaletteTrial() {
    if (!m_trial) return;
    const std::int32_t colourBefore = m_colourIndex;
    RestoreTrial();
    m_trial.reset();
    NotifyPaletteChanged();
    const std::int32_t colour = m_colourIndex;
    if (colour != colourBefore) Tell([colour](Listener& l) { l.ColourChanged(colour); });
}

// --- saving -------------------------------------------------------------------------------------

ZDocument::SaveResult ZDocument::SaveTo(const std::string& path, bool confirm) {
    m_saveReason.clear();
    if (!m_files) return SaveResult::Failed;
    if (m_files->SaveImage(path, *CurrentImage(), confirm) == 0) return SaveResult::Written;
    if (m_files->LastSaveDeclined()) return SaveResult::Declined;
    m_saveReason = m_files->LastSaveReason();
    return SaveResult::Failed;
}

ZDocument::SaveResult ZDocument::Save(bool confirm) {
    // What the user sees is what is saved.
    CommitFloating();
    const SaveResult result = SaveTo(m_fileName, confirm);
    if (result == SaveResult::Written) {
        const bool named = !m_hasFile;
        m_hasFile = true;
        MarkSaved();
        if (named) Tell([](Listener& l) { l.NameChanged(); });
    }
    return result;
}

ZDocument::SaveResult ZDocument::SaveAs(const std::string& path, bool confirm) {
    CommitFloating();
    const SaveResult result = SaveTo(path, confirm);
    if (result == SaveResult::Written) {
        const bool renamed = path != m_fileName || !m_hasFile;
        m_fileName = path;
        m_hasFile = true;
        MarkSaved();
        if (renamed) Tell([](Listener& l) { l.NameChanged(); });
    }
    return result;
}

document::SplitResult ZDocument::SaveSplit(std::int32_t tileWidth, std::int32_t tileHeight, bool confirm,
                                           bool firstOnly) {
    CommitFloating();
    document::SplitOptions options;
    options.tileWidth = tileWidth;
    options.tileHeight = tileHeight;
    options.confirm = confirm;
    options.firstOnly = firstOnly;
    if (!m_files) return {};
    return document::saveSplit(*m_files, *CurrentImage(), m_fileName, options, m_window);
}

// --- tool calls ---------------------------------------------------------------------------------

void ZDocument::PrepareToolImage(ToolImage* image, const ToolCursor* at) {
    if (at) {
        image->CursorX = at->x;
        image->CursorY = at->y;
        image->Selection[0] = at->selection.x0;
        image->Selection[1] = at->selection.y0;
        image->Selection[2] = at->selection.x1;
        image->Selection[3] = at->selection.y1;
    }
    image->ColourIndex = m_colourIndex;
    ZImage* img = CurrentImage();
    image->Width = img->Width;
    image->Height = img->Height;
    image->Bits = img->Bits;
    image->Dib = img->Dib;

    ToolRecords& t = *m_tool;
    img->GetPalette(0, 256, t.PalBuffer);
    image->Palette = t.PalBuffer;

    t.AnimeBuffer.value = img->Anime.value;
    const std::int32_t frames = img->Anime.table && img->Anime.frames > 0 ? img->Anime.frames : 0;
    t.AnimeBuffer.frames = frames;
    if (frames != 0) {
        try {
            t.AnimeTable.assign(static_cast<std::size_t>(frames), AnimeFrame{});
            img->GetAnime(0, frames, t.AnimeTable.data());
            t.AnimeBuffer.table = t.AnimeTable.data();
        } catch (const std::bad_alloc&) {
            // Promise no entries that are not there.
            t.AnimeTable.clear();
            t.AnimeBuffer.table = nullptr;
            t.AnimeBuffer.frames = 0;
        }
    }
    image->Anime = &t.AnimeBuffer;
}

void ZDocument::RefillToolImage(ToolImage* image) {
    ToolCursor at;
    bool known = false;
    for (Listener* listener : m_listeners)
        if ((known = listener->ViewCursor(at))) break;
    PrepareToolImage(image, known ? &at : nullptr);
}

void ZDocument::ApplyToolPalette() {
    CurrentImage()->SetPalette(0, 256, m_tool->PalBuffer);
    MarkChanged();
    NotifyPaletteChanged();
}

void ZDocument::ApplyToolAnime() {
    ToolRecords& t = *m_tool;
    ZImage* img = CurrentImage();
    std::int32_t frames = std::max<std::int32_t>(t.AnimeBuffer.frames, 0);
    // A table of ours holds no more entries than were allocated, whatever count the tool wrote.
    const void* table = t.AnimeBuffer.table;
    if (table == t.AnimeTable.data())
        frames = std::min(frames, static_cast<std::int32_t>(t.AnimeTable.size()));
    img->Anime.value = t.AnimeBuffer.value;
    img->ResizeAnime(frames);
    if (frames > 0 && table && img->Anime.frames == frames)
        img->SetAnime(0, frames, static_cast<const AnimeFrame*>(table));
    MarkChanged();
    Tell([](Listener& l) { l.AnimeChanged(); });
}

std::optional<document::FrameTable> ZDocument::Frames() const {
    return document::readFrameTable(*CurrentImage());
}

bool ZDocument::SetFrames(const document::FrameTable& table) {
    const std::optional<document::FrameTable> now = Frames();
    if (!now || *now == table || table.entryCount() > static_cast<std::size_t>(ZImage::kMaxAnimeFrames))
        return false;
    Backup();
    if (!document::writeFrameTable(*CurrentImage(), table)) {
        document::writeFrameTable(*CurrentImage(), *now);  // no memory for the entries: as it was
        return false;
    }
    MarkChanged();
    Tell([](Listener& l) { l.AnimeChanged(); });
    return true;
}

ToolContext* ZDocument::ToolCallContext() { return &m_tool->Context; }

void ZDocument::SetTool(std::int32_t tool) {
    if (!m_tools || tool < 0 || tool >= m_tools->Count() || tool == m_currentTool) return;
    m_currentTool = tool;
    Tell([tool](Listener& l) { l.ToolChanged(tool); });
}

void ZDocument::UseTool(ToolCallKind kind, const ToolCursor* at, bool beginsStroke) {
    if (kind == kDown && beginsStroke) BeginStroke();
    CallTool(m_currentTool, kind, at);
}

void ZDocument::CallTool(std::int32_t tool, ToolCallKind kind, const ToolCursor* at) {
    ZASSERT(kUnit, kind >= kDown && kind <= kDialog);
    ToolRecords& t = *m_tool;
    PrepareToolImage(&t.Target, at);
    if (tool < 0 || !m_tools) return;
    t.Host.Module = m_tools->ModuleOf(tool);
    // A tool dialog may have pointed Document at another document.
    t.Host.Document = this;
    if (kind == kDialog) {
        BeginClip(false);
        m_tools->CallDialog(tool, &t.Context);
        ApplyClip(true);
        EndClip();
        return;
    }
    // A stroke's calls change the clip's cells only; its Down begins the change (a held key's
    // repeats are Downs of the same stroke; a Drag or Up whose Down's change has ended begins one).
    if (!m_clipping) BeginClip(m_strokeStep);
    // The stroke's calls: a change the tool begins here belongs to the stroke's step.
    struct StrokeCall {
        std::int32_t& depth;
        explicit StrokeCall(std::int32_t& d) : depth(d) { ++depth; }
        ~StrokeCall() { --depth; }
    } inStroke(m_strokeCalls);
    switch (kind) {
        case kDown:
            MarkChanged();
            m_tools->CallDown(tool, &t.Context);
            break;
        case kDrag:
            MarkChanged();
            m_tools->CallDrag(tool, &t.Context);
            break;
        default:
            MarkChanged();
            m_tools->CallUp(tool, &t.Context);
            m_strokeStep = false;  // the next stroke takes a step of its own
            break;
    }
    ApplyClip(true);
    if (kind == kUp) EndClip();
}

// --- the drawing clip ---------------------------------------------------------------------------

void ZDocument::SetDrawClip(const CellRect* clip) {
    std::optional<CellRect> next;
    if (clip)
        next = CellRect{std::min(clip->x0, clip->x1), std::min(clip->y0, clip->y1),
                        std::max(clip->x0, clip->x1), std::max(clip->y0, clip->y1)};
    const auto same = [](const CellRect& a, const CellRect& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    };
    if (next.has_value() == m_drawClip.has_value() && (!next || same(*next, *m_drawClip))) return;
    // A tool's later refresh belongs to a change under the clip it began with: with another clip,
    // only a change it begins anew is clipped.
    m_changeStep = false;
    m_drawClip = next;
}

void ZDocument::ToolRefreshed(const CellRect* rect) {
    MarkChanged();
    // A change a tool's dialog makes after its call: the step it asked for holds what was before.
    if (m_drawClip && !m_clipping && m_changeStep && StepHoldsBefore()) {
        m_clipping = true;
        ApplyClip(true);
        EndClip();
    }
    NotifyImageChanged(rect);
}

bool ZDocument::StepHoldsBefore() const {
    if (m_stepBefore < 0 || m_stepBefore >= Slots() || m_stepBefore != Previous(m_current) ||
        !Written(m_stepBefore))
        return false;
    const ZImage& before = *m_history[static_cast<std::size_t>(m_stepBefore)];
    const ZImage& now = *CurrentImage();
    return m_stamps[static_cast<std::size_t>(m_stepBefore)] == m_stepBeforeStamp && before.Bits &&
           before.Width == now.Width && before.Height == now.Height;
}

void ZDocument::BeginClip(bool stepTaken) {
    m_clipCopy.clear();
    if (!m_drawClip) return;
    m_clipping = true;
    if (stepTaken && StepHoldsBefore()) return;
    const ZImage& image = *CurrentImage();
    if (!image.Bits) return;
    // No step holds the state before the change: a copy of the pixels does.
    m_clipCopy.assign(image.Bits, image.Bits + std::int64_t{image.Width} * image.Height);
}

void ZDocument::ApplyClip(bool tell) {
    if (!m_clipping || !m_drawClip) return;
    ZImage& image = *CurrentImage();
    if (!image.Bits || image.Depth != 8) return;
    const std::int64_t w = image.Width, h = image.Height;
    const std::uint8_t* before = nullptr;
    if (!m_clipCopy.empty()) {
        if (static_cast<std::int64_t>(m_clipCopy.size()) == w * h) before = m_clipCopy.data();
    } else if (StepHoldsBefore()) {
        before = m_history[static_cast<std::size_t>(m_stepBefore)]->Bits;
    }
    if (!before) return;
    const CellRect c = *m_drawClip;
    const std::int64_t cx0 = std::clamp<std::int64_t>(c.x0, 0, w),
                       cx1 = std::clamp<std::int64_t>(c.x1, cx0, w);
    const std::int64_t cy0 = std::clamp<std::int64_t>(c.y0, 0, h),
                       cy1 = std::clamp<std::int64_t>(c.y1, cy0, h);
    std::int64_t rx0 = w, ry0 = h, rx1 = 0, ry1 = 0;
    const auto restore = [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
        std::uint8_t* row = image.Bits + y * w;
        const std::uint8_t* was = before + y * w;
        if (x0 >= x1 || std::memcmp(row + x0, was + x0, static_cast<std::size_t>(x1 - x0)) == 0) return;
        for (std::int64_t x = x0; x < x1; ++x) {
            if (row[x] == was[x]) continue;
            row[x] = was[x];
            rx0 = std::min(rx0, x);
            rx1 = std::max(rx1, x + 1);
            ry0 = std::min(ry0, y);
            ry1 = std::max(ry1, y + 1);
        }
    };
    for (std::int64_t y = 0; y < h; ++y) {
        if (y < cy0 || y >= cy1 || cx0 >= cx1) {
            restore(y, 0, w);
        } else {
            restore(y, 0, cx0);
            restore(y, cx1, w);
        }
    }
    if (tell && rx0 < rx1) {
        const CellRect put{static_cast<std::int32_t>(rx0), static_cast<std::int32_t>(ry0),
                           static_cast<std::int32_t>(rx1), static_cast<std::int32_t>(ry1)};
        NotifyImageChanged(&put);
    }
}

void ZDocument::EndClip() {
    m_clipping = false;
    m_clipCopy.clear();
    m_clipCopy.shrink_to_fit();
}

// --- pixel blocks -------------------------------------------------------------------------------

namespace {

std::uint8_t backgroundIndex(const EditOptions& options) {
    return static_cast<std::uint8_t>(std::clamp(options.BG_N, 0, 255));
}

}  // namespace

document::PixelBlock ZDocument::CopyBlock(const CellRect& selection) const {
    return document::takeBlock(*CurrentImage(), selection, backgroundIndex(m_options));
}

document::PixelBlock ZDocument::CutBlock(const CellRect& selection) {
    document::PixelBlock block = CopyBlock(selection);
    DeleteBlock(selection);
    return block;
}

bool ZDocument::DeleteBlock(const CellRect& selection) {
    const ZImage& image = *CurrentImage();
    if (document::rectEmpty(document::clipRect(selection, image.Width, image.Height))) return false;
    ZImage& target = *Backup();
    BeginClip(true);
    const CellRect changed = document::fillCells(target, selection, backgroundIndex(m_options));
    ApplyClip(false);
    EndClip();
    NotifyImageChanged(&changed);
    return true;
}

bool ZDocument::CommitBlock(const document::PixelBlock& block, std::int32_t x, std::int32_t y,
                            bool transparent) {
    const ZImage& image = *CurrentImage();
    if (block.empty() || x >= image.Width || y >= image.Height || std::int64_t{x} + block.width <= 0 ||
        std::int64_t{y} + block.height <= 0)
        return false;
    ZImage& target = *Backup();
    BeginClip(true);
    const CellRect changed = document::compositeBlock(target, block, x, y, transparent);
    ApplyClip(false);
    EndClip();
    NotifyImageChanged(&changed);
    return true;
}

bool ZDocument::CommitFloating(const document::FloatingBlock& floating) {
    const ZImage& image = *CurrentImage();
    const CellRect blockCells = document::clipRect(floating.Cells(), image.Width, image.Height);
    const bool lifts = floating.lifted &&
                       !document::rectEmpty(document::clipRect(*floating.lifted, image.Width, image.Height));
    if (document::rectEmpty(blockCells) && !lifts) return false;
    ZImage& target = *Backup();
    BeginClip(true);
    const CellRect changed =
        floating.Render(target.Bits, target.Width, target.Height, backgroundIndex(m_options));
    ApplyClip(false);
    EndClip();
    NotifyImageChanged(&changed);
    return true;
}

// --- the canvas ---------------------------------------------------------------------------------

std::int64_t ZDocument::CanvasOffset(std::int32_t from, std::int32_t to, std::int32_t third) {
    const std::int64_t room = std::int64_t{to} - from;
    // Division toward zero: the odd cell goes to the far side whether the canvas grows or shrinks.
    return third <= 0 ? 0 : third == 1 ? room / 2 : room;
}

ZDocument::CanvasResult ZDocument::ResizeCanvas(std::int32_t width, std::int32_t height,
                                                CanvasAnchor anchor) {
    if (!CanvasSizeAcceptable(width, height)) return CanvasResult::BadSize;
    const auto place = std::clamp(static_cast<std::int32_t>(anchor), 0, 8);
    const ZImage& image = *CurrentImage();
    if (width == image.Width && height == image.Height) return CanvasResult::Unchanged;
    return Reframe(width, height, CanvasOffset(image.Width, width, place % 3),
                   CanvasOffset(image.Height, height, place / 3));
}

ZDocument::CanvasResult ZDocument::CropToSelection(const CellRect& selection) {
    const ZImage& image = *CurrentImage();
    const CellRect r = document::clipRect(selection, image.Width, image.Height);
    if (document::rectEmpty(r)) return CanvasResult::NoSelection;
    if (r.x0 == 0 && r.y0 == 0 && r.x1 == image.Width && r.y1 == image.Height) return CanvasResult::Unchanged;
    return Reframe(r.x1 - r.x0, r.y1 - r.y0, -std::int64_t{r.x0}, -std::int64_t{r.y0});
}

ZDocument::CanvasResult ZDocument::Reframe(std::int32_t width, std::int32_t height, std::int64_t dx,
                                           std::int64_t dy) {
    // The float lands on the image it was seen over, as a step of its own.
    CommitFloating();
    const ZImage& source = *CurrentImage();
    if (source.Depth != 8 || !source.Bits || !source.Dib) return CanvasResult::Failed;
    auto framed = std::make_unique<ZImage>();
    if (!framed->Create(source.Wnd ? source.Wnd : m_window, width, height, 8)) return CanvasResult::Failed;
    // All that is not the pixels stays: the header's other fields, the colour table, the animation.
    const BitmapInfoHeader made = framed->Header;
    framed->Header = source.Header;
    framed->Header.biWidth = made.biWidth;
    framed->Header.biHeight = made.biHeight;
    framed->Header.biBitCount = made.biBitCount;
    framed->Header.biSizeImage = made.biSizeImage;
    framed->Dib->colours = source.Dib->colours;
    framed->Dib->palsize = source.Dib->palsize;
    framed->Palsize = source.Palsize;
    if (source.Anime.frames > 0 && source.Anime.table) {
        if (!framed->AllocAnime(source.Anime.frames)) return CanvasResult::Failed;
        framed->SetAnime(0, source.Anime.frames, source.Anime.table);
    }
    framed->Anime.value = source.Anime.value;
    std::memset(framed->Bits, backgroundIndex(m_options),
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Both sides are at most kMaxSide, so the offsets fit an int.
    draw::plainCopy(*framed, static_cast<int>(dx), static_cast<int>(dy), source.Width, source.Height, source,
                    0, 0);
    Step(std::move(framed));
    NotifyImageChanged(nullptr);
    return CanvasResult::Changed;
}

// --- the floating block -------------------------------------------------------------------------

void ZDocument::TellFloating(const CellRect* before, const CellRect* after) {
    Tell([before, after](Listener& l) { l.FloatingChanged(before, after); });
}

bool ZDocument::LiftBlock(const CellRect& selection) {
    CommitFloating();
    const ZImage& image = *CurrentImage();
    const CellRect cells = document::clipRect(selection, image.Width, image.Height);
    if (document::rectEmpty(cells)) return false;
    document::PixelBlock block = document::takeBlock(image, cells, backgroundIndex(m_options));
    if (block.empty()) return false;
    document::FloatingBlock floating;
    floating.block = std::move(block);
    floating.lifted = cells;
    floating.MoveTo(cells.x0, cells.y0);
    m_floating = std::move(floating);
    const CellRect after = m_floating->Bounds();
    TellFloating(nullptr, &after);
    return true;
}

bool ZDocument::FloatBlock(document::PixelBlock block, std::int64_t x, std::int64_t y, bool transparent) {
    CommitFloating();
    if (block.empty()) return false;
    document::FloatingBlock floating;
    floating.block = std::move(block);
    floating.transparent = transparent;
    floating.MoveTo(x, y);
    m_floating = std::move(floating);
    const CellRect after = m_floating->Bounds();
    TellFloating(nullptr, &after);
    return true;
}

bool ZDocument::MoveFloating(std::int64_t dx, std::int64_t dy) {
    if (!m_floating) return false;
    return MoveFloatingTo(std::int64_t{m_floating->x} + dx, std::int64_t{m_floating->y} + dy);
}

bool ZDocument::MoveFloatingTo(std::int64_t x, std::int64_t y) {
    if (!m_floating) return false;
    const CellRect before = m_floating->Cells();
    m_floating->MoveTo(x, y);
    const CellRect after = m_floating->Cells();
    if (after.x0 == before.x0 && after.y0 == before.y0) return false;
    TellFloating(&before, &after);
    return true;
}

bool ZDocument::TurnFloating(document::BlockTurn turn) {
    if (!m_floating) return false;
    const CellRect before = m_floating->Cells();
    const std::int32_t w = m_floating->block.width, h = m_floating->block.height;
    if (!document::turnBlock(m_floating->block, turn)) return false;
    // A quarter turn swaps the sides about the block's centre (rounded toward the top-left).
    m_floating->MoveBy((std::int64_t{w} - m_floating->block.width) / 2,
                       (std::int64_t{h} - m_floating->block.height) / 2);
    const CellRect after = m_floating->Cells();
    TellFloating(&before, &after);
    return true;
}

bool ZDocument::CommitFloating() {
    if (!m_floating) return false;
    // The float leaves first, so the step's own announcement shows the image as written.
    const document::FloatingBlock floating = std::move(*m_floating);
    m_floating.reset();
    const bool written = CommitFloating(floating);
    const CellRect before = floating.Bounds();
    TellFloating(&before, nullptr);
    return written;
}

bool ZDocument::DropFloating() {
    if (!m_floating) return false;
    const CellRect before = m_floating->Bounds();
    m_floating.reset();
    TellFloating(&before, nullptr);
    return true;
}
