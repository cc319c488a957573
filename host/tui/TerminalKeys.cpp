// Keys as the terminal reports them, turned into virtual-key codes and
// control states.
#include "TerminalKeys.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <utility>

#include "Curses.h"
#include "KeySequences.h"
#include "PlatformControl.h"

namespace {

// Turns what curses reads from the terminal into one TerminalKey at a time. ReadTerminalKey is the
// loop: it looks at the interrupt flag, waits for input in short slices, and hands a curses key
// code to DecodeCursesKey or a character to DecodeCharacter. Two values live on between calls: the
// interrupt flag, which is not cleared here once set, and the modifiers latched by F12, which the
// next decoded key uses up. Reading needs an open curses session with keypad decoding on.
volatile std::sig_atomic_t g_interrupt = 0;
uint32_t g_latched = ControlState::None;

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
        const int index = code - KEY_F(1);
        key.Code = VirtualKey::Function(index % FunctionKeysPerGroup + 1);
        key.State = FunctionKeyGroups[index / FunctionKeysPerGroup];
        return true;
    }
    const char* name = keyname(code);
    if (name == nullptr)
        return false;
    for (const NamedKey& named : NamedKeys) {
        const size_t length = std::strlen(named.Prefix);
        if (std::strncmp(name, named.Prefix, length) == 0 && name[length] >= '2' && name[length] <= '8' &&
            name[length + 1] == '\0') {
            key.Code = named.Key;
            key.State = XtermModifierState(name[length] - '0');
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

bool g_mouse = false;
// A resize seen while the plug-in worked, reported at the host's next read.
bool g_resizePending = false;
// The host reading the console input back: the terminal is not read then.
bool g_readingConsole = false;

// The mouse events the host acts on, as ncurses resolves them (a press and
// its release within the click interval make a click).
constexpr mmask_t MouseEvents = BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED |
                                BUTTON4_PRESSED | BUTTON5_PRESSED;
constexpr int ClickMilliseconds = 200;

// DecodeMouse - false for an event the host does not act on (a release,
// the other buttons).
bool DecodeMouse(TerminalKey& key)
{
    MEVENT event = {};
    if (getmouse(&event) != OK)
        return false;
    key.What = TerminalKey::Kind::Mouse;
    key.MouseX = event.x;
    key.MouseY = event.y;
    if (event.bstate & BUTTON1_DOUBLE_CLICKED)
        key.Action = TerminalKey::MouseAction::DoubleClick;
    else if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_TRIPLE_CLICKED))
        key.Action = TerminalKey::MouseAction::Click;
    else if (event.bstate & BUTTON4_PRESSED)
        key.Action = TerminalKey::MouseAction::WheelUp;
    else if (event.bstate & BUTTON5_PRESSED)
        key.Action = TerminalKey::MouseAction::WheelDown;
    else
        return false;
    return true;
}

// Escape and what followed it at once: a sequence nobody knows is dropped
// whole (false), a character is that character with Alt.
bool DecodeEscape(TerminalKey& key)
{
    wchar_t character = 0;
    switch (ReadEscapeFollower(character)) {
    case EscapeFollower::Nothing:
        key.Code = VirtualKey::Escape;
        return true;
    case EscapeFollower::Sequence:
        return false;
    case EscapeFollower::Character:
        break;
    }
    DecodeCharacter(static_cast<wint_t>(character), key);
    key.State |= ControlState::Alt;
    key.Character = 0;
    return key.Code != 0;
}

// ApplyLatch - F12 latches the next group; any other key takes the group
// latched.
void ApplyLatch(TerminalKey& key)
{
    if (key.Code == VirtualKey::Function(LatchKey) && key.State == ControlState::None) {
        size_t next = 0;
        for (size_t i = 0; i < sizeof(LatchOrder) / sizeof(LatchOrder[0]); ++i)
            if (LatchOrder[i] == g_latched)
                next = (i + 1) % (sizeof(LatchOrder) / sizeof(LatchOrder[0]));
        g_latched = LatchOrder[next];
        key.What = TerminalKey::Kind::Latch;
        return;
    }
    if (g_latched != ControlState::None) {
        key.State |= g_latched;
        g_latched = ControlState::None;
        // A latched modifier makes a letter a key, not text.
        if (key.State & (ControlState::Ctrl | ControlState::Alt))
            key.Character = 0;
    }
}

enum class ReadResult
{
    Nothing,   // nothing came in the time
    Dropped,   // something came that is nothing to act on
    Taken,     // the key (or resize, latch, mouse event)
};

// ReadOneKey - one thing the terminal reports within wait milliseconds.
// Dropped are the sequences nobody knows, the keys the host does not know
// and the mouse events it does not act on. The latch is taken here, so
// that F12 holds the next key's group wherever that key goes.
ReadResult ReadOneKey(int wait, TerminalKey& key)
{
    key = TerminalKey();
    timeout(wait);
    wint_t character = 0;
    const int result = get_wch(&character);
    if (result == ERR)
        return ReadResult::Nothing;
    key.What = TerminalKey::Kind::Key;
    if (result == KEY_CODE_YES) {
        if (character == KEY_RESIZE) {
            key.What = TerminalKey::Kind::Resize;
            return ReadResult::Taken;
        }
        if (character == KEY_MOUSE) {
            if (g_mouse)
                return DecodeMouse(key) ? ReadResult::Taken : ReadResult::Dropped;
            DropMouseReport();
            return ReadResult::Dropped;
        }
        if (!DecodeRegisteredKey(static_cast<int>(character), key.Code, key.State) &&
            !DecodeCursesKey(static_cast<int>(character), key))
            return ReadResult::Dropped;
    } else if (character == 27) {
        if (!DecodeEscape(key))
            return ReadResult::Dropped;
    } else {
        DecodeCharacter(character, key);
    }
    ApplyLatch(key);
    return ReadResult::Taken;
}

// The console's control key state bits, as Windows sets them.
constexpr DWORD ConsoleAlt = 0x0002, ConsoleCtrl = 0x0008, ConsoleShift = 0x0010;

INPUT_RECORD ConsoleEvent(const TerminalKey& key)
{
    INPUT_RECORD event = {};
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent.bKeyDown = TRUE;
    event.Event.KeyEvent.wRepeatCount = 1;
    event.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(key.Code);
    event.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(key.Character);
    DWORD state = 0;
    if (key.State & ControlState::Alt)
        state |= ConsoleAlt;
    if (key.State & ControlState::Ctrl)
        state |= ConsoleCtrl;
    if (key.State & ControlState::Shift)
        state |= ConsoleShift;
    event.Event.KeyEvent.dwControlKeyState = state;
    return event;
}

// FeedConsoleInput - the console input's source while the plug-in works:
// whenever it looks at the input, the keys the terminal holds by then join
// it, in the order typed. A resize waits for the host; the mouse is the
// host's alone.
void WINAPI FeedConsoleInput()
{
    if (g_readingConsole)
        return;
    TerminalKey key;
    for (int count = 0; count < 256 && !g_interrupt; ++count) {
        const ReadResult result = ReadOneKey(0, key);
        if (result == ReadResult::Nothing)
            return;
        if (result == ReadResult::Dropped)
            continue;
        if (key.What == TerminalKey::Kind::Resize)
            g_resizePending = true;
        if (key.What != TerminalKey::Kind::Key)
            continue;
        const INPUT_RECORD event = ConsoleEvent(key);
        PlatformQueueConsoleInput(&event, 1);
    }
}

// TakeConsoleKey - the oldest key the plug-in left in the console input.
bool TakeConsoleKey(TerminalKey& key)
{
    g_readingConsole = true;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    INPUT_RECORD event = {};
    DWORD read = 0;
    bool taken = false;
    while (!taken && ReadConsoleInputA(input, &event, 1, &read) && read == 1) {
        const KEY_EVENT_RECORD& record = event.Event.KeyEvent;
        if (event.EventType != KEY_EVENT || !record.bKeyDown)
            continue;
        key = TerminalKey();
        key.What = TerminalKey::Kind::Key;
        key.Code = record.wVirtualKeyCode;
        key.Character = static_cast<wchar_t>(record.uChar.UnicodeChar);
        if (record.dwControlKeyState & ConsoleAlt)
            key.State |= ControlState::Alt;
        if (record.dwControlKeyState & ConsoleCtrl)
            key.State |= ControlState::Ctrl;
        if (record.dwControlKeyState & ConsoleShift)
            key.State |= ControlState::Shift;
        taken = true;
    }
    g_readingConsole = false;
    return taken;
}

} // namespace

uint32_t XtermModifierState(int number)
{
    const int bits = number - 1;
    uint32_t state = ControlState::None;
    if (bits & 1)
        state |= ControlState::Shift;
    if (bits & 2)
        state |= ControlState::Alt;
    if (bits & 4)
        state |= ControlState::Ctrl;
    return state;
}

TerminalKeyInput::TerminalKeyInput(bool mouse)
{
    RegisterKeySequences();
    g_mouse = mouse;
    if (mouse) {
        mousemask(MouseEvents, nullptr);
        mouseinterval(ClickMilliseconds);
    }
    PlatformSetConsoleInputSource(FeedConsoleInput);
}

TerminalKeyInput::~TerminalKeyInput()
{
    PlatformSetConsoleInputSource(nullptr);
    if (g_mouse)
        mousemask(0, nullptr);
    g_mouse = false;
}

TerminalKey FunctionKeyPressed(int number)
{
    TerminalKey key;
    key.What = TerminalKey::Kind::Key;
    key.Code = VirtualKey::Function(number);
    ApplyLatch(key);
    return key;
}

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
        if (std::exchange(g_resizePending, false)) {
            key.What = TerminalKey::Kind::Resize;
            return key;
        }
        // What the plug-in left of the keys typed while it worked comes
        // before what the terminal holds now.
        if (TakeConsoleKey(key))
            return key;
        // Short waits, so that a signal is seen soon.
        constexpr int Slice = 100;
        const int wait = timeoutMilliseconds < 0 || timeoutMilliseconds > Slice ? Slice : timeoutMilliseconds;
        const auto started = std::chrono::steady_clock::now();
        const ReadResult result = ReadOneKey(wait, key);
        if (result == ReadResult::Taken)
            return key;
        if (result == ReadResult::Nothing && TerminalIsGone()) {
            key.What = TerminalKey::Kind::Interrupt;
            return key;
        }
        if (timeoutMilliseconds >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            timeoutMilliseconds -= std::max<int>(static_cast<int>(spent.count()), 1);
            if (timeoutMilliseconds <= 0) {
                key = TerminalKey();
                key.What = TerminalKey::Kind::Idle;
                return key;
            }
        }
    }
}
