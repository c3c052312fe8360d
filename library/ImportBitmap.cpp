#include "library/ZEBkitDoc.h"

void CZEBkitDoc::OnFileImportBitmap() {}
