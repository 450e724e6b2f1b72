// TWEdit: a magnified view of a document's current image, with grids, cursor and selection, and its input.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "app/zubtypes.h"

class ZImage;
class ZKeychg;
class TWPal;

class TWEdit : public QWidget {
    Q_OBJECT
public:
    TWEdit(TWPal* doc, ZKeychg* keys, EditOptions* options, ZImage* image, const std::string& caption);
    ~TWEdit() override;

    // Redraws `rect` (null: the whole view), with grids and cursor, and the selection outline when asked.
    void Redraw(const CellRect* rect, bool outline);
    void ShowColours();
    void PickColour(std::int32_t x, std::int32_t y);
    // Takes the image that Backup, Undo or Redo returned.
    void SetImage(ZImage* image) { m_image = image; }

    std::int32_t CursorX = 0;
    std::int32_t CursorY = 0;
    CellRect Selection;
    bool Active = false;

private:
    TWPal* m_doc;
    ZKeychg* m_keys;
    EditOptions* m_options;
    ZImage* m_image;
};
