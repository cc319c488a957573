// The one way every plain dialog is shown.
#pragma once

#include <cstdint>

#include "DialogItems.h"
#include "HostRecords.h"

// Shows expanded items centred on the screen, sized from their frame (item
// 0). Returns the index of the item that closed the dialog, or -1 when it
// was cancelled (Esc, or a host without the dialog service).
int32_t RunTemplateDialog(const char* helpTopic, DialogItem* items, int32_t count);
int32_t RunTemplateDialog(const char* helpTopic, DialogItems& items);
