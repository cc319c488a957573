// One open printer panel; its address is the panel handle.
#include "PrinterPanel.h"

#include <utility>

#include "Host.h"
#include "MemoryBlocks.h"

// NewPrinterPanel - a zero-filled panel at the printer level, named by the
// plug-in title. Raises SystemError when out of memory; nothing
// is then left allocated.
PrinterPanel* NewPrinterPanel()
{
    BlockHolder<PrinterPanel> panel(sizeof(PrinterPanel));
    panel.Get()->Name = DuplicateText(LangString(Msg::PluginTitle));
    return panel.Release();
}

// FreePrinterPanel - releases the panel and its Name; null is ignored.
// Raises SystemError when the heap refuses the block.
void FreePrinterPanel(PrinterPanel* panel)
{
    if (panel == nullptr)
        return;
    FreeText(std::exchange(panel->Name, nullptr));
    FreeBlock(panel);
}

// SetPanelName - replaces the panel's Name by a copy of text. The old Name
// is kept when the copy cannot be made (SystemError).
void SetPanelName(PrinterPanel* panel, const char* text)
{
    char* name = DuplicateText(text);
    FreeText(std::exchange(panel->Name, name));
}
