// Keys typed ahead, as a long operation looks for them.
#include "KeyPending.h"

#include "MemoryBlocks.h"
#include "Win32.h"

// KeyPending - the input is only peeked at until the key is found, so a
// scan that polls it between two containers takes nothing the host would
// read afterwards unless the user asked to stop.
bool KeyPending(int32_t virtualKey)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD waiting = 0;
    if (input == INVALID_HANDLE_VALUE || !GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0)
        return false;

    BlockHolder<INPUT_RECORD> events(static_cast<size_t>(waiting) * sizeof(INPUT_RECORD));
    DWORD peeked = 0;
    if (!PeekConsoleInputA(input, events.Get(), waiting, &peeked) || peeked == 0)
        return false;

    for (DWORD index = 0; index < peeked; ++index) {
        const INPUT_RECORD& event = events[index];
        if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown ||
            event.Event.KeyEvent.wVirtualKeyCode != virtualKey)
            continue;
        // Everything up to and including the key goes: what was typed
        // before the key that stops the work is not meant for what follows.
        DWORD read = 0;
        ReadConsoleInputA(input, events.Get(), index + 1, &read);
        return true;
    }
    return false;
}
