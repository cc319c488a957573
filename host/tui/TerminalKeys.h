// The keys a person presses, as the terminal reports them and as the host
// passes them on: a Windows virtual-key code with the control state
// (Ctrl 1, Alt 2, Shift 4), or a character typed.
//
// A terminal reports modifiers only together with some keys (Shift, Ctrl
// and Alt with function keys and cursor keys where its description names
// them, Ctrl with letters); F12 latches the modifier groups in turn
// (Ctrl, Alt, Shift, Alt+Shift, none), and the next key comes with the
// latched state.
//
// Keys typed while the plug-in works (during one of its calls) go into the
// console input it polls, as a console would hold them; what it leaves
// there the host reads first afterwards (TerminalKeyInput).
#pragma once

#include <cstdint>
#include <string>

namespace VirtualKey {
constexpr int32_t Backspace = 8, Tab = 9, Enter = 13, Escape = 27, Space = 32, PageUp = 33, PageDown = 34, End = 35,
                  Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46;
constexpr int32_t F1 = 112;
inline constexpr int32_t Function(int number)
{
    return F1 + number - 1;
}
} // namespace VirtualKey

namespace ControlState {
constexpr uint32_t None = 0, Ctrl = 1, Alt = 2, Shift = 4;
} // namespace ControlState

// The control state an xterm modifier number (2 to 8) stands for: one more
// than its bits Shift 1, Alt 2, Ctrl 4.
uint32_t XtermModifierState(int number);

struct TerminalKey
{
    enum class Kind
    {
        Key,        // Code and State
        Resize,     // the terminal changed size
        Idle,       // nothing pressed in the time given
        Interrupt,  // a signal asking the host to end, or the terminal gone
        Latch,      // F12 latched the next modifier group (LatchedState)
        Mouse,      // a click or the wheel at MouseX, MouseY
    } What = Kind::Idle;
    enum class MouseAction
    {
        Click,
        DoubleClick,
        WheelUp,
        WheelDown,
    } Action = MouseAction::Click;
    int MouseX = -1, MouseY = -1;   // the cell, from 0
    int32_t Code = 0;      // virtual-key code, 0 for a character without one
    uint32_t State = 0;    // control state
    wchar_t Character = 0; // the character typed, 0 for other keys

    bool Is(int32_t code, uint32_t state = ControlState::None) const
    {
        return What == Kind::Key && Code == code && State == state;
    }
    bool IsFunction(int number, uint32_t state = ControlState::None) const
    {
        return Is(VirtualKey::Function(number), state);
    }
    // A character typed without Ctrl or Alt.
    bool IsText() const
    {
        return What == Kind::Key && Character >= 0x20 && (State & (ControlState::Ctrl | ControlState::Alt)) == 0;
    }
};

// The key input of the session, from its start to its end: the xterm
// family's key sequences registered, the mouse reported when asked for,
// and the keys typed during the plug-in's calls fed into the console input
// the plug-in polls. One at a time, made once the screen runs.
class TerminalKeyInput
{
public:
    explicit TerminalKeyInput(bool mouse);
    ~TerminalKeyInput();
    TerminalKeyInput(const TerminalKeyInput&) = delete;
    TerminalKeyInput& operator=(const TerminalKeyInput&) = delete;
};

// Waits for the next key, at most timeoutMilliseconds (negative: without
// end). A signal that asks the program to end (SIGINT, SIGTERM, SIGHUP)
// comes as an interrupt.
TerminalKey ReadTerminalKey(int timeoutMilliseconds);

// A function key pressed another way than on the keyboard (a click on the
// key bar), with the group latched as a typed one takes it.
TerminalKey FunctionKeyPressed(int number);

// The modifier group F12 latched for the next key (0: none).
uint32_t LatchedState();

// Asks every ReadTerminalKey from now on to report an interrupt; safe in a
// signal handler.
void RequestInterrupt();

// The name of a modifier group, as the key bar shows it ("Ctrl", "Alt",
// "Shift", "Alt+Shift"; empty for none).
std::string ControlStateName(uint32_t state);
