// The two icons, drawn from the shapes of resources/desktop/icons/pictures.txt:
// 128 the application (a strip of coloured tiles), 129 the library document
// (a page carrying such a strip). Each has a 32 x 32 and a 16 x 16 picture in
// the 16 standard colours.
#pragma once

#include "platform/framework/Resources.h"

IconResource MakeApplicationIcon();
IconResource MakeDocumentIcon();
