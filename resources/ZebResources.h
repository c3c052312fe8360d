// The editor's resource set: menu, accelerators, strings, the About dialog
// and the two icons. Built once, on first use; the framework reads it.
#pragma once

#include "platform/framework/Resources.h"

const ResourceSet& ZebResources();
