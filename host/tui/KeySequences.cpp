// Key sequences of the xterm family, and the unknown ones dropped whole.
#include "KeySequences.h"

#include <string>

#include "Curses.h"
#include "TerminalKeys.h"

namespace {

// The codes ncurses reports for the sequences registered here: above its
// own and those it gives the terminal description's extended keys, below
// the 16 bits its tables keep. The virtual-key code and the control state
// are the code's own bits.
constexpr int RegisteredBase = 0x4000;
constexpr int StateBits = 3;
constexpr int RegisteredLimit = RegisteredBase + (256 << StateBits);

// How many characters a sequence may have before it is taken as garbage.
constexpr int LongestSequence = 64;

constexpr wchar_t Escape = 27, Bell = 7;

// Keys a final letter names: after CSI 1;m, after CSI alone (cursor keys),
// after SS3 alone (application mode and F1-F4) and after SS3 m (F1-F4 of
// older terminals).
struct LetterKey
{
    char Final;
    int32_t Key;
    bool AfterCsi;   // plain CSI X as well (cursor keys, Home, End)
};

const LetterKey LetterKeys[] = {
    {'A', VirtualKey::Up, true},    {'B', VirtualKey::Down, true},  {'C', VirtualKey::Right, true},
    {'D', VirtualKey::Left, true},  {'H', VirtualKey::Home, true},  {'F', VirtualKey::End, true},
    {'P', VirtualKey::Function(1), false}, {'Q', VirtualKey::Function(2), false},
    {'R', VirtualKey::Function(3), false}, {'S', VirtualKey::Function(4), false},
};

// Keys a number names before "~" (the VT220 numbering; 1, 4, 7 and 8 for
// Home and End as terminals of the rxvt and screen kinds send them).
struct TildeKey
{
    int Number;
    int32_t Key;
};

const TildeKey TildeKeys[] = {
    {1, VirtualKey::Home},         {2, VirtualKey::Insert},       {3, VirtualKey::Delete},
    {4, VirtualKey::End},          {5, VirtualKey::PageUp},       {6, VirtualKey::PageDown},
    {7, VirtualKey::Home},         {8, VirtualKey::End},          {11, VirtualKey::Function(1)},
    {12, VirtualKey::Function(2)}, {13, VirtualKey::Function(3)}, {14, VirtualKey::Function(4)},
    {15, VirtualKey::Function(5)}, {17, VirtualKey::Function(6)}, {18, VirtualKey::Function(7)},
    {19, VirtualKey::Function(8)}, {20, VirtualKey::Function(9)}, {21, VirtualKey::Function(10)},
    {23, VirtualKey::Function(11)}, {24, VirtualKey::Function(12)},
};

void Register(const std::string& sequence, int32_t key, uint32_t state)
{
    define_key(sequence.c_str(), RegisteredBase + (key << StateBits) + static_cast<int>(state));
}

// The next character waiting, without waiting for one: false when none
// waits or what waits is a key ncurses decoded (put back).
bool NextWaiting(wchar_t& character)
{
    timeout(0);
    wint_t next = 0;
    const int result = get_wch(&next);
    if (result == ERR)
        return false;
    if (result == KEY_CODE_YES) {
        ungetch(static_cast<int>(next));
        return false;
    }
    character = static_cast<wchar_t>(next);
    return true;
}

// The rest of a control sequence: parameters and intermediates up to the
// final character.
void DropControlSequence()
{
    wchar_t character = 0;
    for (int count = 0; count < LongestSequence && NextWaiting(character); ++count)
        if (character >= 0x40 && character <= 0x7E)
            return;
}

// The rest of a string (OSC, DCS, APC, PM): up to BEL or ESC backslash.
void DropControlString()
{
    wchar_t character = 0, previous = 0;
    for (int count = 0; count < LongestSequence * 4 && NextWaiting(character); ++count) {
        if (character == Bell || (previous == Escape && character == L'\\'))
            return;
        previous = character;
    }
}

} // namespace

void RegisterKeySequences()
{
    const std::string csi = "\x1b[", ss3 = "\x1bO";
    for (const LetterKey& letter : LetterKeys) {
        Register(ss3 + letter.Final, letter.Key, ControlState::None);
        if (letter.AfterCsi)
            Register(csi + letter.Final, letter.Key, ControlState::None);
        for (int modifier = 2; modifier <= 8; ++modifier) {
            Register(csi + "1;" + std::to_string(modifier) + letter.Final, letter.Key, XtermModifierState(modifier));
            if (!letter.AfterCsi)
                Register(ss3 + std::to_string(modifier) + letter.Final, letter.Key, XtermModifierState(modifier));
        }
    }
    for (const TildeKey& tilde : TildeKeys) {
        const std::string number = std::to_string(tilde.Number);
        Register(csi + number + "~", tilde.Key, ControlState::None);
        for (int modifier = 2; modifier <= 8; ++modifier)
            Register(csi + number + ";" + std::to_string(modifier) + "~", tilde.Key, XtermModifierState(modifier));
    }
    // The Linux console's F1-F5, Shift+Tab, and the keypad's Enter.
    for (int key = 0; key < 5; ++key)
        Register(csi + "[" + static_cast<char>('A' + key), VirtualKey::Function(key + 1), ControlState::None);
    Register(csi + "Z", VirtualKey::Tab, ControlState::Shift);
    Register(ss3 + "M", VirtualKey::Enter, ControlState::None);
}

bool DecodeRegisteredKey(int code, int32_t& virtualKey, uint32_t& controlState)
{
    if (code < RegisteredBase || code >= RegisteredLimit)
        return false;
    virtualKey = (code - RegisteredBase) >> StateBits;
    controlState = static_cast<uint32_t>((code - RegisteredBase) & ((1 << StateBits) - 1));
    return true;
}

EscapeFollower ReadEscapeFollower(wchar_t& character)
{
    wchar_t next = 0;
    if (!NextWaiting(next))
        return EscapeFollower::Nothing;
    if (next < 0x20 || next == 0x7F) {
        unget_wch(next);
        return EscapeFollower::Nothing;
    }
    wchar_t after = 0;
    switch (next) {
    case L'[':
        // X10 mouse reports (CSI M and three characters) have no final
        // character of their own.
        if (NextWaiting(after)) {
            if (after == L'M') {
                for (int count = 0; count < 3 && NextWaiting(after); ++count) {
                }
            } else if (!(after >= 0x40 && after <= 0x7E)) {
                DropControlSequence();
            }
            return EscapeFollower::Sequence;
        }
        break;
    case L'O':
        // SS3, perhaps with a modifier number before its final character.
        if (NextWaiting(after)) {
            if (after >= 0x30 && after <= 0x3F)
                DropControlSequence();
            return EscapeFollower::Sequence;
        }
        break;
    case L']':
    case L'P':
    case L'_':
    case L'^':
        if (NextWaiting(after)) {
            if (after != Bell)
                DropControlString();
            return EscapeFollower::Sequence;
        }
        break;
    default:
        break;
    }
    character = next;
    return EscapeFollower::Character;
}

void DropMouseReport()
{
    wchar_t character = 0;
    if (!NextWaiting(character))
        return;
    if (character >= L'0' && character <= L'9') {
        // SGR: button;column;row, then M or m.
        for (int count = 0; count < LongestSequence && character != L'M' && character != L'm'; ++count)
            if (!NextWaiting(character))
                return;
        return;
    }
    // X10: button, column and row, one character each.
    for (int count = 0; count < 2 && NextWaiting(character); ++count) {
    }
}
