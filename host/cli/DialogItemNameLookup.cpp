// Finding a dialog item by the name the plug-in's header gives it.
#include "DialogItemNameTable.h"

bool FindDialogItem(const std::string& name, int32_t& index, std::string& error)
{
    // "PrintOptions.Print" splits at its first dot into dialog "PrintOptions" and item "Print".
    // Without a dot the dialog stays empty, and the loop below then takes the item from whichever
    // dialogs have it.
    const size_t dot = name.find('.');
    const std::string dialog = dot == std::string::npos ? std::string() : name.substr(0, dot);
    const std::string item = dot == std::string::npos ? name : name.substr(dot + 1);
    std::vector<const DialogItemName*> found;
    for (size_t i = 0; i < DialogItemNameCount; ++i)
        if (item == DialogItemNames[i].Item && (dialog.empty() || dialog == DialogItemNames[i].Dialog))
            found.push_back(&DialogItemNames[i]);
    if (found.empty()) {
        error = "no dialog item is named \"" + name + "\"";
        return false;
    }
    // Comparing each match with the first is enough: when none differs, all share one index, so a
    // name found in several dialogs still counts as unambiguous.
    for (const DialogItemName* other : found) {
        if (other->Index != found.front()->Index) {
            error = "the item name \"" + name + "\" is in several dialogs at different places; name the dialog:";
            for (const DialogItemName* each : found)
                error += std::string(" ") + each->Dialog + "." + each->Item;
            return false;
        }
    }
    index = found.front()->Index;
    return true;
}
