// What the user of the scripted host does in one dialog: typing, ticking,
// choosing and clicking items, then closing it with one.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "HostRecords.h"

// Which item of a dialog a script means: its index (a name the plug-in's
// header gives for an item is an index), or a text the dialog shows. A text
// names the button or check box of that text, else the field its label
// stands beside on the same row (the nearest), else the field right after
// the label; the hot-key ampersand, spaces around the text and a label's
// closing colon do not count ("Print" is the button "&Print", "copies" the
// field beside "copies" or "&copies:"). The first item that fits is meant.
struct DialogItemRef
{
    DialogItemRef(int32_t index) : Index(index) {}
    template <typename Name, typename = std::enable_if_t<std::is_enum_v<Name>>>
    DialogItemRef(Name name) : Index(static_cast<int32_t>(name))
    {
    }
    DialogItemRef(std::string text) : ByText(true), Text(std::move(text)) {}
    DialogItemRef(const char* text) : DialogItemRef(std::string(text)) {}

    int32_t Index = -1;
    bool ByText = false;
    std::string Text;

    // The item's index among items, -1 when the text names none.
    int32_t Find(const DialogItem* items, int32_t count) const;
    // As a script line shows it: the number, or the text in quotes.
    std::string Describe() const;
};

// One user action inside a dialog, in order; see DialogScript.
struct DialogAction
{
    enum class Kind
    {
        SetText,      // type Text into item
        SetCheck,     // set a check box's state to Value
        SelectEntry,  // pick entry Value of a combo box's list
        Click,        // press item: a button closes a plain dialog; with a handler the handler hears of it
        Set,          // by the item's kind: a check box's state (Text a number), a list entry of that text, or typed text
    };
    Kind ActionKind = Kind::Click;
    DialogItemRef Item = 0;
    std::string Text;
    int32_t Value = 0;
};

// What the user does in one dialog: the actions, then the item that closes
// it (-1: Esc) unless an action already closed it.
struct DialogScript
{
    std::vector<DialogAction> Actions;
    DialogItemRef CloseWith = -1;

    DialogScript& Type(DialogItemRef item, std::string text);
    DialogScript& Check(DialogItemRef item, int32_t state);
    DialogScript& Choose(DialogItemRef item, int32_t entry);
    DialogScript& Click(DialogItemRef item);
    DialogScript& Set(DialogItemRef item, std::string value);
    DialogScript& Close(DialogItemRef item);
};
