// The menu that lets the user pick a code table.
#pragma once

#include "CodeTables.h"

// Lets the user pick a table from the host's menu: the chosen selector, or
// current when the menu is cancelled.
TableIndex ChooseTable(TableIndex current, bool offerDetection);
