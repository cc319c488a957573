// The dialog items by name, as include/DialogItemNames.h names them: the
// build writes one row per item from that header, so that a name added
// there is accepted here without a second list to keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DialogItemName
{
    const char* Dialog;      // the header's namespace without its "Item" ("PrintOptions")
    const char* Item;        // the enumerator ("Print")
    int32_t Index;
};

extern const DialogItemName DialogItemNames[];
extern const size_t DialogItemNameCount;

// The index a name gives: "Item" alone when every dialog that has an item
// of that name has it at the same index, else "Dialog.Item". False, with
// why in error (an unknown name; an ambiguous one, with the names to use
// instead), when it gives none.
bool FindDialogItem(const std::string& name, int32_t& index, std::string& error);
