// The framework's strings are UTF-8 throughout; this is their one way into Qt.
#pragma once

#include <QString>

#include "platform/graphics/Types.h"

inline QString Q(const CString& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
