// The scripted front's dialogs: each runs the next queued script (its
// actions on the items, then the closing item), nested dialogs included,
// and the messages between the plug-in's handler and the dialog.
#include "ScriptedHost.h"

#include <algorithm>
#include <cstdlib>

#include "FixedText.h"

namespace {

constexpr size_t DialogTextSize = sizeof(DialogItem::Text);

// Edit-line flags: a history under the name State points at, and with it
// the history's last entry preset into an empty line.
constexpr uint32_t HistoryFlag = 0x40000;
constexpr uint32_t UseLastHistoryFlag = 0x200000;

const char* HistoryName(const DialogItem& item)
{
    if (item.Kind != DialogEdit || !(item.ItemFlags & HistoryFlag) || item.State == 0)
        return nullptr;
    return reinterpret_cast<const char*>(item.State);
}

} // namespace

std::vector<std::string>& ScriptedHost::History(const std::string& name)
{
    return m_histories[name];
}

// PresetHistories - an empty edit line with a history shows the history's
// last entry when the dialog opens, as the user would see it.
void ScriptedHost::PresetHistories(DialogItem* items, int32_t count)
{
    for (int32_t i = 0; items != nullptr && i < count; ++i) {
        const char* name = HistoryName(items[i]);
        if (name == nullptr || (items[i].ItemFlags & UseLastHistoryFlag) != UseLastHistoryFlag || items[i].Text[0])
            continue;
        const std::vector<std::string>& history = History(name);
        if (!history.empty())
            CopyField(items[i].Text, DialogTextSize, history.back());
    }
}

// KeepHistories - a dialog closed with one of its items (not Esc) adds
// what its edit lines with a history hold, as their newest entry.
void ScriptedHost::KeepHistories(const DialogItem* items, int32_t count)
{
    for (int32_t i = 0; items != nullptr && i < count; ++i) {
        const char* name = HistoryName(items[i]);
        if (name == nullptr)
            continue;
        const std::string text = FieldText(items[i].Text, DialogTextSize);
        if (text.empty())
            continue;
        std::vector<std::string>& history = History(name);
        history.erase(std::remove(history.begin(), history.end(), text), history.end());
        history.push_back(text);
    }
}

int32_t ScriptedHost::PresentDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic,
                                DialogItem* items, int32_t count, DialogHandler handler)
{
    DialogRecord record;
    record.Caller = m_core.Caller();
    record.Order = m_core.NextRecordOrder();
    record.WithHandler = handler != nullptr;
    record.X1 = x1;
    record.Y1 = y1;
    record.X2 = x2;
    record.Y2 = y2;
    record.HelpTopic = OptionalText(helpTopic);
    PresetHistories(items, count);
    for (int32_t i = 0; items != nullptr && i < count; ++i)
        record.Shown.push_back(DialogItemRecord::From(items[i]));
    const std::string title = record.Shown.empty() ? std::string() : record.Shown.front().Text;
    m_core.LogCall(std::string(handler ? "RunDialogEx " : "RunDialog ") + title);
    m_dialogs.push_back(std::move(record));
    const size_t recordIndex = m_dialogs.size() - 1;

    m_runningDialogs.push_back({reinterpret_cast<HANDLE>(m_nextDialog++), items, count, handler, recordIndex});
    if (m_dialogAnswers.empty()) {
        m_unanswered.push_back("dialog \"" + title + "\"");
        m_unansweredQuestions.push_back(m_unanswered.back());
    } else {
        const DialogScript script = m_dialogAnswers.front();
        m_dialogAnswers.pop_front();
        m_dialogs[recordIndex].Answered = true;
        for (const DialogAction& action : script.Actions) {
            if (m_runningDialogs.back().Closed)
                break;
            ApplyDialogAction(m_runningDialogs.back(), action);
        }
        // The closing button is pressed as any other: a handler hears of
        // it first and may close the dialog itself.
        RunningDialog& running = m_runningDialogs.back();
        const int32_t closing = running.Closed ? -1 : ItemOf(running, script.CloseWith);
        if (!running.Closed && running.Handler != nullptr && closing >= 0 && closing < running.Count &&
            running.Items[closing].Kind == DialogButton)
            SendToHandler(running, HostDialogMessage::ButtonClick, closing, 0);
        if (!m_runningDialogs.back().Closed) {
            m_runningDialogs.back().Closed = true;
            m_runningDialogs.back().Result = closing;
        }
    }

    const RunningDialog dialog = m_runningDialogs.back();
    m_runningDialogs.pop_back();
    if (dialog.Result >= 0)
        KeepHistories(items, count);
    DialogRecord& finished = m_dialogs[recordIndex];
    for (int32_t i = 0; items != nullptr && i < count; ++i)
        finished.Closed.push_back(DialogItemRecord::From(items[i]));
    finished.Result = dialog.Result;
    return dialog.Result;
}

ScriptedHost::RunningDialog* ScriptedHost::DialogOf(HANDLE dialog)
{
    for (RunningDialog& running : m_runningDialogs)
        if (running.Handle == dialog)
            return &running;
    return nullptr;
}

// ApplyDialogAction - one user action on the running dialog. Typing,
// checking and choosing change the items as the user would see them; a
// click goes to the handler when there is one, else a button closes the
// dialog and a check box toggles.
void ScriptedHost::ApplyDialogAction(RunningDialog& dialog, const DialogAction& action)
{
    const int32_t index = ItemOf(dialog, action.Item);
    if (action.Item.ByText && index < 0)
        return;
    if (index < 0 || index >= dialog.Count) {
        m_core.Violation("dialog script names item " + std::to_string(index) + " of " + std::to_string(dialog.Count));
        return;
    }
    DialogItem& item = dialog.Items[index];
    switch (action.ActionKind) {
    case DialogAction::Kind::SetText:
        CopyField(item.Text, DialogTextSize, action.Text);
        break;
    case DialogAction::Kind::SetCheck:
        item.State = action.Value;
        break;
    case DialogAction::Kind::SelectEntry: {
        HostList* list = item.Kind == DialogComboBox ? reinterpret_cast<HostList*>(item.State) : nullptr;
        if (list == nullptr || action.Value < 0 || action.Value >= list->ItemsNumber) {
            m_core.Violation("dialog script chooses entry " + std::to_string(action.Value) + " of item " +
                      std::to_string(index));
            break;
        }
        for (int32_t i = 0; i < list->ItemsNumber; ++i)
            list->Items[i].Flags &= ~ListEntrySelected;
        list->Items[action.Value].Flags |= ListEntrySelected;
        CopyField(item.Text, DialogTextSize, FieldText(list->Items[action.Value].Text, sizeof(ListEntry::Text)));
        break;
    }
    case DialogAction::Kind::Click:
        if (dialog.Handler != nullptr) {
            SendToHandler(dialog, HostDialogMessage::ButtonClick, index, 0);
        } else if (item.Kind == DialogButton) {
            dialog.Closed = true;
            dialog.Result = index;
        } else if (item.Kind == DialogCheckBox) {
            item.State = item.State ? 0 : 1;
        }
        break;
    case DialogAction::Kind::Set:
        SetItem(item, action.Text);
        break;
    }
}

// ItemOf - an index stands as given (-1 closes with Esc; a bad one is the
// caller's to refuse); a text must name an item of this dialog.
int32_t ScriptedHost::ItemOf(const RunningDialog& dialog, const DialogItemRef& ref)
{
    const int32_t index = ref.Find(dialog.Items, dialog.Count);
    if (ref.ByText && index < 0)
        m_core.Violation("dialog script names item " + ref.Describe() + ", which the dialog does not show");
    return index;
}

// SetItem - a value as the user gives it to an item of any kind: a check
// box takes it as its state, a combo box picks the entry of that text (or
// takes it typed when no entry has it), a field takes it typed.
void ScriptedHost::SetItem(DialogItem& item, const std::string& value)
{
    if (item.Kind == DialogCheckBox) {
        item.State = std::atoi(value.c_str());
        return;
    }
    HostList* list = item.Kind == DialogComboBox ? reinterpret_cast<HostList*>(item.State) : nullptr;
    for (int32_t i = 0; list != nullptr && i < list->ItemsNumber; ++i) {
        if (FieldText(list->Items[i].Text, sizeof(ListEntry::Text)) != value)
            continue;
        for (int32_t other = 0; other < list->ItemsNumber; ++other)
            list->Items[other].Flags &= ~ListEntrySelected;
        list->Items[i].Flags |= ListEntrySelected;
        break;
    }
    CopyField(item.Text, DialogTextSize, value);
}

intptr_t ScriptedHost::SendToHandler(RunningDialog& dialog, int32_t message, int32_t param1, intptr_t param2)
{
    const HANDLE handle = dialog.Handle;
    const size_t recordIndex = dialog.Record;
    const DialogHandler handler = dialog.Handler;
    m_core.LogCall("dialog handler " + std::to_string(message) + " " + std::to_string(param1));
    const intptr_t result = handler(handle, message, param1, param2);
    m_dialogs[recordIndex].Messages.push_back({true, message, param1, param2, result});
    return result;
}

intptr_t ScriptedHost::SendToDialog(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    RunningDialog* running = DialogOf(dialog);
    m_core.LogCall("DialogSendMessage " + std::to_string(message) + " " + std::to_string(param1));
    if (running == nullptr) {
        m_core.Violation("DialogSendMessage to a dialog that is not running");
        return 0;
    }
    intptr_t result = 0;
    if (message == HostDialogMessage::Close) {
        running->Closed = true;
        running->Result = param1;
        result = 1;
    } else if (message == HostDialogMessage::SetItem) {
        if (param1 < 0 || param1 >= running->Count || param2 == 0)
            m_core.Violation("DialogSendMessage set item " + std::to_string(param1) + " without a valid item");
        else {
            running->Items[param1] = *reinterpret_cast<const DialogItem*>(param2);
            result = 1;
        }
    }
    m_dialogs[running->Record].Messages.push_back({false, message, param1, param2, result});
    return result;
}

intptr_t ScriptedHost::DialogDefault(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2)
{
    m_core.LogCall("DialogDefaultHandler " + std::to_string(message) + " " + std::to_string(param1));
    if (DialogOf(dialog) == nullptr)
        m_core.Violation("DialogDefaultHandler for a dialog that is not running");
    return 0;
}
