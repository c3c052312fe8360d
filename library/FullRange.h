// The display owns the rule by which colours leave for other programs.
#pragma once

#include "platform/graphics/FullRange.h"
