// The table of the keys the printer and job panels handle: one row routes a
// key to its action and gives the key bar its label, so a key and its label
// cannot drift apart and a new key is one row (and its action).
#pragma once

#include <cstddef>
#include <cstdint>

#include "LanguageMessages.h"

// Virtual-key codes and control states the key table uses.
enum PanelKey : int32_t
{
    KeyEnter = 13,
    KeyR = 82,
    KeyF1 = 112,
    KeyF2 = 113,
    KeyF3 = 114,
    KeyF4 = 115,
    KeyF5 = 116,
    KeyF6 = 117,
    KeyF7 = 118,
    KeyF8 = 119,
};

enum PanelControlState : uint32_t
{
    ControlNone = 0,
    ControlCtrl = 1,
    ControlAlt = 2,
    ControlShift = 4,
    ControlAltShift = 6,
};

enum class KeyAction
{
    None,
    Properties,
    Reread,
    Resume,
    Pause,
    Restart,
    PurgeOrCancel,
    EnterPrinter,
    AddLocalPrinter,
    RemovePrinters,
    AddNetworkConnection,
    SetDefaultPrinter,
    RaisePriority,
    LowerPriority,
    ToggleMyJobs,
    ToggleFinishedOnly,
    ToggleKeepPrinted,
    PrintCalibrationPage,
};

// The panel levels a key, or its label, is for.
enum class KeyLevel
{
    Both,
    Printer,
    Job,
};

// What a key, or its label, needs besides the level.
enum class KeyCondition
{
    None,
    HostGate,      // host 1.70 or later
    HostGateNT,    // and the Windows NT family
};

// The key bar's label of a key: the text, and at which level and on which
// hosts it shows.
struct KeyLabel
{
    bool Shown;
    Msg Text;
    KeyLevel Level;
    KeyCondition Condition;
};

// No label of the program's: the host keeps its own, or the key has none.
inline constexpr KeyLabel HostLabel = {false, Msg::Blank, KeyLevel::Both, KeyCondition::None};

constexpr KeyLabel LabelAt(KeyLevel level, Msg text, KeyCondition condition = KeyCondition::None)
{
    return {true, text, level, condition};
}

struct KeyRow
{
    int32_t Key;
    uint32_t ControlState;   // compared whole: Ctrl+Shift+F8 is not Shift+F8
    KeyLevel Level;
    KeyAction Action;
    KeyCondition Condition;
    KeyLabel Label;
};

// Each row: first how the key is routed, then its label. The conditions on
// the current item (not "..") are checked by the actions. F8 has a row per
// level, for the label of each.
//
// The labels of Shift+F7 and Shift+F8 show at the printer level where
// their keys are taken, from host 1.70 on; the label of Alt+Shift+F7 shows
// at both levels, though its key is a printer-level one. The keys beyond
// those (Alt+Shift+F2 on) take the Alt+Shift forms the host leaves free,
// behind the same gate. Alt+Shift+F8 is one key of two meanings, each
// labelled at its own level: finished jobs only (job level), keep printed
// documents (printer level).
inline constexpr KeyRow KeyTable[] = {
    {KeyF3, ControlNone, KeyLevel::Both, KeyAction::Properties, KeyCondition::None,
     HostLabel},
    {KeyR, ControlCtrl, KeyLevel::Both, KeyAction::Reread, KeyCondition::None,
     HostLabel},
    {KeyF5, ControlNone, KeyLevel::Both, KeyAction::Resume, KeyCondition::None,
     LabelAt(KeyLevel::Both, Msg::ResumeKeyLabel)},
    {KeyF6, ControlNone, KeyLevel::Both, KeyAction::Pause, KeyCondition::None,
     LabelAt(KeyLevel::Both, Msg::PauseKeyLabel)},
    {KeyF7, ControlNone, KeyLevel::Job, KeyAction::Restart, KeyCondition::None,
     LabelAt(KeyLevel::Job, Msg::RestartKeyLabel)},
    {KeyF8, ControlNone, KeyLevel::Printer, KeyAction::PurgeOrCancel, KeyCondition::None,
     LabelAt(KeyLevel::Printer, Msg::PurgeKeyLabel)},
    {KeyF8, ControlNone, KeyLevel::Job, KeyAction::PurgeOrCancel, KeyCondition::None,
     LabelAt(KeyLevel::Job, Msg::CancelJobsKeyLabel)},
    {KeyEnter, ControlNone, KeyLevel::Printer, KeyAction::EnterPrinter, KeyCondition::None,
     HostLabel},
    {KeyF7, ControlShift, KeyLevel::Printer, KeyAction::AddLocalPrinter, KeyCondition::HostGate,
     LabelAt(KeyLevel::Printer, Msg::AddPrinterKeyLabel, KeyCondition::HostGate)},
    {KeyF8, ControlShift, KeyLevel::Printer, KeyAction::RemovePrinters, KeyCondition::HostGate,
     LabelAt(KeyLevel::Printer, Msg::RemovePrintersKeyLabel, KeyCondition::HostGate)},
    {KeyF7, ControlAltShift, KeyLevel::Printer, KeyAction::AddNetworkConnection, KeyCondition::HostGateNT,
     LabelAt(KeyLevel::Both, Msg::NetworkKeyLabel, KeyCondition::HostGateNT)},
    {KeyF2, ControlAltShift, KeyLevel::Printer, KeyAction::SetDefaultPrinter, KeyCondition::HostGate,
     LabelAt(KeyLevel::Printer, Msg::DefaultKeyLabel, KeyCondition::HostGate)},
    {KeyF3, ControlAltShift, KeyLevel::Printer, KeyAction::PrintCalibrationPage, KeyCondition::HostGate,
     LabelAt(KeyLevel::Printer, Msg::CalibrationKeyLabel, KeyCondition::HostGate)},
    {KeyF5, ControlAltShift, KeyLevel::Job, KeyAction::RaisePriority, KeyCondition::HostGate,
     LabelAt(KeyLevel::Job, Msg::RaisePriorityKeyLabel, KeyCondition::HostGate)},
    {KeyF6, ControlAltShift, KeyLevel::Job, KeyAction::LowerPriority, KeyCondition::HostGate,
     LabelAt(KeyLevel::Job, Msg::LowerPriorityKeyLabel, KeyCondition::HostGate)},
    {KeyF4, ControlAltShift, KeyLevel::Job, KeyAction::ToggleMyJobs, KeyCondition::HostGate,
     LabelAt(KeyLevel::Job, Msg::MyJobsKeyLabel, KeyCondition::HostGate)},
    {KeyF8, ControlAltShift, KeyLevel::Job, KeyAction::ToggleFinishedOnly, KeyCondition::HostGate,
     LabelAt(KeyLevel::Job, Msg::FinishedKeyLabel, KeyCondition::HostGate)},
    {KeyF8, ControlAltShift, KeyLevel::Printer, KeyAction::ToggleKeepPrinted, KeyCondition::HostGate,
     LabelAt(KeyLevel::Printer, Msg::KeepKeyLabel, KeyCondition::HostGate)},
};

// True when the level is one of the row's: both, or the panel's own.
bool AtLevel(KeyLevel level, bool jobLevel);

// True when the condition holds. The host gate asks the host for its
// version, and the platform family is asked only after the host gate.
bool ConditionHolds(KeyCondition condition);
