// The one way every plain dialog is shown.
#include "TemplateDialog.h"

#include "Host.h"

// RunTemplateDialog - the host centres the dialog (left and top -1); its
// size comes from the frame so that the frame sits two columns and one row
// inside the dialog's edge.
int32_t RunTemplateDialog(const char* helpTopic, DialogItem* items, int32_t count)
{
    if (items == nullptr || count < 1)
        return -1;
    return HostRunDialog(items[0].Right + 4, items[0].Bottom + 2, helpTopic, items, count);
}

int32_t RunTemplateDialog(const char* helpTopic, DialogItems& items)
{
    return RunTemplateDialog(helpTopic, items.Get(), items.Count());
}
