// Keys as the terminal reports them, turned into virtual-key codes and
// control states.
#include "TerminalKeys.h"

#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "Curses.h"

namespace {

// Turns what curses reads from the terminal into one TerminalKey at a time. ReadTerminalKey is the
// loop: it looks at the interrupt flag, waits for input in short slices, and hands a curses key
// code to DecodeCursesKey or a character to DecodeCharacter. Two values live on between calls: the
// interrupt flag, which is not cleared here once set, and the modifiers latched by F12, which the
// next decoded key uses up. Reading needs an open curses session with keypad decoding on.
volatile std::sig_atomic_t g_interrupt = 0;
uint32_t g_latched = ControlState::None;

// With the terminal in raw mode Ctrl+C arrives as this character and not as a signal. It is tested
// before DecodeCharacter, which would otherwise report it as the letter C with Ctrl.
constexpr wint_t CtrlC = 3;
constexpr int FunctionKeysPerGroup = 12;
constexpr int LatchKey = 12;

// Terminal descriptions of the xterm family number modified function keys
// on: F13-F24 Shift, F25-F36 Ctrl, F37-F48 Ctrl+Shift, F49-F60 Alt,
// F61-F72 Alt+Shift.
const uint32_t FunctionKeyGroups[] = {
    ControlState::None,
    ControlState::Shift,
    ControlState::Ctrl,
    ControlState::Ctrl | ControlState::Shift,
    ControlState::Alt,
    ControlState::Alt | ControlState::Shift,
};

// The order F12 goes through the groups of the key bar.
const uint32_t LatchOrder[] = {ControlState::None, ControlState::Ctrl, ControlState::Alt, ControlState::Shift,
                               ControlState::Alt | ControlState::Shift};

struct CursesKey
{
    int Code;
    int32_t Key;
    uint32_t State;
};

const CursesKey CursesKeys[] = {
    {KEY_UP, VirtualKey::Up, 0},          {KEY_DOWN, VirtualKey::Down, 0},
    {KEY_LEFT, VirtualKey::Left, 0},      {KEY_RIGHT, VirtualKey::Right, 0},
    {KEY_HOME, VirtualKey::Home, 0},      {KEY_END, VirtualKey::End, 0},
    {KEY_PPAGE, VirtualKey::PageUp, 0},   {KEY_NPAGE, VirtualKey::PageDown, 0},
    {KEY_IC, VirtualKey::Insert, 0},      {KEY_DC, VirtualKey::Delete, 0},
    {KEY_BACKSPACE, VirtualKey::Backspace, 0}, {KEY_ENTER, VirtualKey::Enter, 0},
    {KEY_BTAB, VirtualKey::Tab, ControlState::Shift},
    {KEY_SR, VirtualKey::Up, ControlState::Shift},    {KEY_SF, VirtualKey::Down, ControlState::Shift},
    {KEY_SLEFT, VirtualKey::Left, ControlState::Shift}, {KEY_SRIGHT, VirtualKey::Right, ControlState::Shift},
    {KEY_SHOME, VirtualKey::Home, ControlState::Shift}, {KEY_SEND, VirtualKey::End, ControlState::Shift},
    {KEY_SIC, VirtualKey::Insert, ControlState::Shift}, {KEY_SDC, VirtualKey::Delete, ControlState::Shift},
    {KEY_B2, VirtualKey::Enter, 0},
};

// Extended key names of the terminal description: a cursor key and the
// xterm modifier number (3 Alt, 4 Alt+Shift, 5 Ctrl, 6 Ctrl+Shift).
struct NamedKey
{
    const char* Prefix;
    int32_t Key;
};

const NamedKey NamedKeys[] = {
    {"kUP", VirtualKey::Up},     {"kDN", VirtualKey::Down}, {"kLFT", VirtualKey::Left}, {"kRIT", VirtualKey::Right},
    {"kHOM", VirtualKey::Home},  {"kEND", VirtualKey::End}, {"kPRV", VirtualKey::PageUp}, {"kNXT", VirtualKey::PageDown},
    {"kIC", VirtualKey::Insert}, {"kDC", VirtualKey::Delete},
};

// The number is a bit mask plus one: 1 Shift, 2 Alt, 4 Ctrl. So 6 gives bits 5, which is
// Ctrl+Shift. The bits are not those of ControlState, hence the translation one by one.
uint32_t XtermModifier(int number)
{
    const int bits = number - 1;
    uint32_t state = 0;
    if (bits & 1)
        state |= ControlState::Shift;
    if (bits & 2)
        state |= ControlState::Alt;
    if (bits & 4)
        state |= ControlState::Ctrl;
    return state;
}

// Tries the fixed table first, then the function key range, then the key's name. On false the key
// is left untouched, so the caller can drop it.
bool DecodeCursesKey(int code, TerminalKey& key)
{
    for (const CursesKey& known : CursesKeys) {
        if (known.Code == code) {
            key.Code = known.Key;
            key.State = known.State;
            return true;
        }
    }
    if (code >= KEY_F(1) && code < KEY_F(1) + FunctionKeysPerGroup * 6) {
        // F29 has index 28: 28 % 12 + 1 is 5 and 28 / 12 is group 2, so it comes out as Ctrl+F5.
        const int index = code - KEY_F(1);
        key.Code = VirtualKey::Function(index % FunctionKeysPerGroup + 1);
        key.State = FunctionKeyGroups[index / FunctionKeysPerGroup];
        return true;
    }
    // Extended keys have no constant to compare with, as curses numbers them at run time; only the
    // name tells them apart. "kUP5" is the prefix "kUP" and modifier 5, Ctrl+Up. A name must end
    // right after the one digit.
    const char* name = keyname(code);
    if (name == nullptr)
        return false;
    for (const NamedKey& named : NamedKeys) {
        const size_t length = std::strlen(named.Prefix);
        if (std::strncmp(name, named.Prefix, length) == 0 && name[length] >= '2' && name[length] <= '8' &&
            name[length + 1] == '\0') {
            key.Code = named.Key;
            key.State = XtermModifier(name[length] - '0');
            return true;
        }
    }
    return false;
}

// Keys named in the switch leave Character at 0, so they don't count as text. A character with no
// virtual-key code, such as an accented letter, keeps Code 0 and carries only Character.
void DecodeCharacter(wint_t character, TerminalKey& key)
{
    switch (character) {
    case '\r':
    case '\n':
        key.Code = VirtualKey::Enter;
        return;
    case '\t':
        key.Code = VirtualKey::Tab;
        return;
    case 27:
        key.Code = VirtualKey::Escape;
        return;
    case 8:
    case 127:
        key.Code = VirtualKey::Backspace;
        return;
    default:
        break;
    }
    // Ctrl with a letter arrives as the letter's place in the alphabet: 1 is Ctrl+A. Codes 8, 9,
    // 10 and 13 were taken above, so Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M come as Backspace, Tab and
    // Enter.
    if (character >= 1 && character <= 26) {
        key.Code = 'A' + static_cast<int32_t>(character) - 1;
        key.State = ControlState::Ctrl;
        return;
    }
    key.Character = static_cast<wchar_t>(character);
    if (character >= 'a' && character <= 'z') {
        key.Code = static_cast<int32_t>(character - 'a' + 'A');
    } else if (character >= 'A' && character <= 'Z') {
        key.Code = static_cast<int32_t>(character);
        key.State = ControlState::Shift;
    } else if (character >= '0' && character <= '9') {
        key.Code = static_cast<int32_t>(character);
    } else if (character == ' ') {
        key.Code = VirtualKey::Space;
    }
}

// A terminal that hung up (its window closed, its server killed) reads as
// nothing at once, for ever: the host ends as on a hang-up signal.
bool TerminalIsGone()
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

// Only sets a flag; a read already waiting notices it when its current slice ends.
void RequestInterrupt()
{
    g_interrupt = 1;
}

uint32_t LatchedState()
{
    return g_latched;
}

std::string ControlStateName(uint32_t state)
{
    std::string name;
    if (state & ControlState::Ctrl)
        name += "Ctrl";
    if (state & ControlState::Alt)
        name += name.empty() ? "Alt" : "+Alt";
    if (state & ControlState::Shift)
        name += name.empty() ? "Shift" : "+Shift";
    return name;
}

TerminalKey ReadTerminalKey(int timeoutMilliseconds)
{
    TerminalKey key;
    for (;;) {
        // Once asked, the host is ending: every window on the way out
        // hears it too.
        if (g_interrupt) {
            key.What = TerminalKey::Kind::Interrupt;
            return key;
        }
        // Short waits, so that a signal is seen soon.
        constexpr int Slice = 100;
        // A timeout of 250 is waited as 100, 100 and 50; a negative one repeats slices of 100
        // without end. Zero polls once and reports idle.
        const int wait = timeoutMilliseconds < 0 || timeoutMilliseconds > Slice ? Slice : timeoutMilliseconds;
        timeout(wait);
        wint_t character = 0;
        const int result = get_wch(&character);
        if (result == ERR) {
            if (TerminalIsGone()) {
                key.What = TerminalKey::Kind::Interrupt;
                return key;
            }
            if (timeoutMilliseconds >= 0) {
                timeoutMilliseconds -= wait;
                if (timeoutMilliseconds <= 0) {
                    key.What = TerminalKey::Kind::Idle;
                    return key;
                }
            }
            continue;
        }
        key = TerminalKey();
        key.What = TerminalKey::Kind::Key;
        if (result == KEY_CODE_YES) {
            if (character == KEY_RESIZE) {
                key.What = TerminalKey::Kind::Resize;
                return key;
            }
            // An unknown key is dropped without using up the latch or the time left.
            if (!DecodeCursesKey(static_cast<int>(character), key))
                continue;
        } else if (character == CtrlC) {
            key.What = TerminalKey::Kind::Interrupt;
            return key;
        } else {
            DecodeCharacter(character, key);
        }
        // Tested before the latch is applied, so F12 pressed again moves on to the next group and
        // doesn't become Ctrl+F12. F12 that already carries a modifier is passed on as an ordinary
        // key.
        if (key.Code == VirtualKey::Function(LatchKey) && key.State == ControlState::None) {
            size_t next = 0;
            for (size_t i = 0; i < sizeof(LatchOrder) / sizeof(LatchOrder[0]); ++i)
                if (LatchOrder[i] == g_latched)
                    next = (i + 1) % (sizeof(LatchOrder) / sizeof(LatchOrder[0]));
            g_latched = LatchOrder[next];
            key.What = TerminalKey::Kind::Latch;
            return key;
        }
        // The latch serves one key only. Resize and interrupt return earlier and leave it set.
        // With Ctrl latched, "a" becomes code 65 with Ctrl and no character; with Shift latched,
        // the character stays.
        if (g_latched != ControlState::None) {
            key.State |= g_latched;
            g_latched = ControlState::None;
            // A latched modifier makes a letter a key, not text.
            if (key.State & (ControlState::Ctrl | ControlState::Alt))
                key.Character = 0;
        }
        return key;
    }
}
