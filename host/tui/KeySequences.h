// The key sequences of the xterm family, known to the host whatever the
// terminal description names: function, cursor and editing keys plain and
// with the xterm modifier number (CSI 1;m P..S, CSI n;m ~, CSI 1;m A..D/H/F,
// SS3 P..S, SS3 m P..S), registered with ncurses so that each comes as one
// key; and the sequences nobody registered, read to their end so that they
// can be dropped whole instead of being typed.
#pragma once

#include <cstdint>

// Registers every sequence with ncurses (over what the terminal
// description says for the same sequence). Call once the session runs.
void RegisterKeySequences();

// A key code ncurses reports for a registered sequence: its virtual-key
// code and control state. False for any other code.
bool DecodeRegisteredKey(int code, int32_t& virtualKey, uint32_t& controlState);

// What followed an escape character that ncurses did not take for a key.
enum class EscapeFollower
{
    Nothing,     // a lone Esc
    Sequence,    // a control sequence or string, read to its end and dropped
    Character,   // Esc then this character, as a terminal sends Alt with it
};

// Reads what the input holds right after an escape character (nothing
// waits for more). A character that cannot follow as Alt (a control
// character) is put back and the Esc is alone.
EscapeFollower ReadEscapeFollower(wchar_t& character);

// Reads and drops the rest of a mouse report whose start ncurses took for
// the mouse key while no mouse is asked for.
void DropMouseReport();
