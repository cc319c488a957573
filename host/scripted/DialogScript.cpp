// Dialog scripts and how their items are found by text.
#include "DialogScript.h"

#include "FixedText.h"

namespace {

// A text as the user reads it: no hot-key ampersand ("&&" stands for one
// "&"), no spaces around it and, for a label, no closing colon.
std::string ReadAs(const std::string& text, bool label)
{
    std::string read;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            read += text[++i];
        else if (text[i] != '&')
            read += text[i];
    }
    const size_t first = read.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    read = read.substr(first, read.find_last_not_of(' ') - first + 1);
    if (label && !read.empty() && read.back() == ':')
        read.pop_back();
    while (label && !read.empty() && read.back() == ' ')
        read.pop_back();
    return read;
}

bool IsPressable(int32_t kind)
{
    return kind == DialogButton || kind == DialogCheckBox;
}

bool IsField(int32_t kind)
{
    return kind == DialogEdit || kind == DialogFixedEdit || kind == DialogComboBox;
}

// The field a label names: the nearest one on its row ("1 copies", "Copies:
// 1"), else the one right after it (a label above its field); -1 for none.
int32_t FieldOfLabel(const DialogItem* items, int32_t count, int32_t label)
{
    const DialogItem& text = items[label];
    int32_t nearest = -1;
    int32_t nearestDistance = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsField(items[i].Kind) || items[i].Top != text.Top)
            continue;
        const int32_t distance =
            items[i].Left > text.Left ? items[i].Left - text.Right : text.Left - items[i].Right;
        if (nearest < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    if (nearest < 0 && label + 1 < count && IsField(items[label + 1].Kind))
        nearest = label + 1;
    return nearest;
}

} // namespace

int32_t DialogItemRef::Find(const DialogItem* items, int32_t count) const
{
    if (!ByText)
        return Index;
    if (items == nullptr)
        return -1;
    const std::string wanted = ReadAs(Text, false);
    for (int32_t i = 0; i < count; ++i)
        if (IsPressable(items[i].Kind) && ReadAs(FieldText(items[i].Text, sizeof(items[i].Text)), false) == wanted)
            return i;
    // A check box reads like a label too ("Send this before each document:").
    const std::string label = ReadAs(Text, true);
    for (int32_t i = 0; i < count; ++i)
        if (items[i].Kind == DialogCheckBox && ReadAs(FieldText(items[i].Text, sizeof(items[i].Text)), true) == label)
            return i;
    for (int32_t i = 0; i < count; ++i)
        if (items[i].Kind == DialogText && ReadAs(FieldText(items[i].Text, sizeof(items[i].Text)), true) == label)
            return FieldOfLabel(items, count, i);
    return -1;
}

std::string DialogItemRef::Describe() const
{
    return ByText ? "\"" + Text + "\"" : std::to_string(Index);
}

DialogScript& DialogScript::Type(DialogItemRef item, std::string text)
{
    Actions.push_back({DialogAction::Kind::SetText, std::move(item), std::move(text), 0});
    return *this;
}

DialogScript& DialogScript::Check(DialogItemRef item, int32_t state)
{
    Actions.push_back({DialogAction::Kind::SetCheck, std::move(item), std::string(), state});
    return *this;
}

DialogScript& DialogScript::Choose(DialogItemRef item, int32_t entry)
{
    Actions.push_back({DialogAction::Kind::SelectEntry, std::move(item), std::string(), entry});
    return *this;
}

DialogScript& DialogScript::Click(DialogItemRef item)
{
    Actions.push_back({DialogAction::Kind::Click, std::move(item), std::string(), 0});
    return *this;
}

DialogScript& DialogScript::Set(DialogItemRef item, std::string value)
{
    Actions.push_back({DialogAction::Kind::Set, std::move(item), std::move(value), 0});
    return *this;
}

DialogScript& DialogScript::Close(DialogItemRef item)
{
    CloseWith = std::move(item);
    return *this;
}
