// Reading the first entries of a library file only.
#pragma once

#include <functional>

#include "platform/framework/Archive.h"

class CZEBkitDoc;

// Asked with each entry's width and height before its pixels are read:
// false ends the load there, with the entries before it loaded.
using EntryFilter = std::function<bool(int width, int height)>;

// Loads the palette and the entries up to the first one the filter refuses,
// as a full load would (the same checks and errors); null loads all.
void ReadLibraryEntries(CZEBkitDoc& doc, CArchive& ar, const EntryFilter& wanted);
