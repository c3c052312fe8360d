// Basic types shared by the palette display and every layer above it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/Gdi.h"

using gdi::BOOL;
using gdi::BYTE;
using gdi::DWORD;
using gdi::LONG;
using gdi::UINT;
using gdi::WORD;
using gdi::TRUE;
using gdi::FALSE;
using gdi::POINT;
using gdi::RECT;
using gdi::SIZE;
using gdi::COLORREF;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ULONGLONG = std::uint64_t;
using CString = std::string;  // UTF-8 throughout
