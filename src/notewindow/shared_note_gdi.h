#pragma once
// Fonts and brushes shared by every note window that asks for the same one. A window holding its own would
// cost four GDI objects a note: Wine's table holds 16,384 in all, Windows gives a process 10,000 by default,
// so a few thousand notes would leave later windows without fonts and every paint of the process without
// room. Most notes share one face and size and a handful of colours. An object lives while a window holds it.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/unique_handle.h"

namespace dj {

using SharedGdiObject = std::shared_ptr<const UniqueGdiObject>;

// Never null: an object that could not be made is held as a null handle, which GDI calls take as "none",
// and asked for again once no window holds it.
SharedGdiObject SharedNoteFont(int height, int weight, const std::wstring& face);
SharedGdiObject SharedSolidBrush(COLORREF color);

// How many shared objects exist now (tests).
size_t SharedNoteGdiObjectsForTests();

}  // namespace dj
