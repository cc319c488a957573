// The scripted front's menus and message boxes: answered from their
// queues, recorded with the answer.
#include "ScriptedHost.h"

#include <algorithm>

#include "FixedText.h"
#ifndef _WIN32
#include "PlatformControl.h"
#endif

// Plays the user's part at menus and message boxes. Each request becomes a record with its caller,
// order number and arguments, is logged, takes the front entry of its answer queue and is then
// moved into the list of what was shown. A request that finds its queue empty goes out with a
// default answer and is noted as unanswered. Key presses queued with a text wait apart from the
// answers; every message box is compared with them once its answer is set.
void ScriptedHost::TypeWhenShown(std::string text, std::vector<int32_t> virtualKeys)
{
    m_typeWhenShown.emplace_back(std::move(text), std::move(virtualKeys));
}

// TypeKeysForBox - the first waiting entry whose text the box shows types
// its keys into the console input and is done.
void ScriptedHost::TypeKeysForBox(const MessageBoxRecord& record)
{
    // Entries are tried in the order they were queued, and one box uses up at most one of them, so
    // two entries with the same text serve two successive boxes.
    for (auto typing = m_typeWhenShown.begin(); typing != m_typeWhenShown.end(); ++typing) {
        // The text has to lie within a single line of the box; one that runs over a line end does
        // not match.
        const bool shown = std::any_of(record.Lines.begin(), record.Lines.end(), [&](const std::string& line) {
            return line.find(typing->first) != std::string::npos;
        });
        if (!shown)
            continue;
        std::vector<INPUT_RECORD> events;
        for (const int32_t key : typing->second) {
            // Only the press is queued, with no release after it; the character and the control
            // key state stay zero.
            INPUT_RECORD event = {};
            event.EventType = KEY_EVENT;
            event.Event.KeyEvent.bKeyDown = TRUE;
            event.Event.KeyEvent.wRepeatCount = 1;
            event.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(key);
            events.push_back(event);
        }
#ifdef _WIN32
        // The real console takes the events into its own input.
        DWORD written = 0;
        WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), events.data(), static_cast<DWORD>(events.size()),
                           &written);
#else
        PlatformQueueConsoleInput(events.data(), static_cast<DWORD>(events.size()));
#endif
        m_core.LogCall("typed " + std::to_string(events.size()) + " keys at \"" + typing->first + "\"");
        // Erasing ends the life of the iterator, so the log line above reads the entry first and
        // the loop is left at once.
        m_typeWhenShown.erase(typing);
        return;
    }
}

int32_t ScriptedHost::PresentMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title,
                               const char* bottom, const char* helpTopic, const int32_t* breakKeys,
                               int32_t* breakCode, const MenuEntry* items, int32_t count)
{
    MenuRecord record;
    record.Caller = m_core.Caller();
    record.Order = m_core.NextRecordOrder();
    record.X = x;
    record.Y = y;
    record.MaxHeight = maxHeight;
    record.Flags = flags;
    record.Title = OptionalText(title);
    record.Bottom = OptionalText(bottom);
    record.HelpTopic = OptionalText(helpTopic);
    // A null list leaves BreakKeys untouched, while a list that starts with its closing zero
    // stores an empty vector.
    if (breakKeys != nullptr) {
        std::vector<int32_t> keys;
        for (int i = 0; breakKeys[i] != 0 && i < 256; ++i)
            keys.push_back(breakKeys[i]);
        record.BreakKeys = keys;
    }
    record.HasBreakCode = breakCode != nullptr;
    for (int32_t i = 0; items != nullptr && i < count; ++i)
        record.Entries.push_back({FieldText(items[i].Text, sizeof(items[i].Text)), items[i].IsSelected != 0,
                                  items[i].IsChecked != 0, items[i].IsSeparator != 0});
    m_core.LogCall("ShowMenu " + record.Title.value_or(""));

    // Without an answer the record keeps the Answer and BreakCode it was created with, and those
    // go back to the caller.
    if (m_menuAnswers.empty()) {
        m_unanswered.push_back("menu \"" + record.Title.value_or("") + "\"");
        m_unansweredQuestions.push_back(m_unanswered.back());
    } else {
        const MenuAnswer answer = m_menuAnswers.front();
        m_menuAnswers.pop_front();
        record.Answered = true;
        record.Answer = answer.Choice;
        record.BreakCode = answer.BreakCode;
        // Choices count from 0: with 3 entries 2 is the last valid one and 3 is reported. The
        // report does not change the answer, which is still returned.
        if (answer.Choice >= count)
            m_core.Violation("menu answer " + std::to_string(answer.Choice) + " beyond its " + std::to_string(count) +
                      " entries");
    }
    if (breakCode != nullptr)
        *breakCode = record.BreakCode;
    // Read before the record is moved into the list.
    const int32_t result = record.Answer;
    m_menus.push_back(std::move(record));
    return result;
}

int32_t ScriptedHost::PresentMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines,
                                     int32_t lineCount, int32_t buttonCount)
{
    MessageBoxRecord record;
    record.Caller = m_core.Caller();
    record.Order = m_core.NextRecordOrder();
    record.Flags = flags;
    record.HelpTopic = OptionalText(helpTopic);
    for (int32_t i = 0; lines != nullptr && i < lineCount; ++i)
        record.Lines.push_back(lines[i] != nullptr ? lines[i] : "");
    record.ButtonCount = buttonCount;
    m_core.LogCall("ShowMessageBox " + record.Title());
    // There must be one line more than there are buttons: 2 buttons need at least 3 lines.
    if (buttonCount < 0 || lineCount < buttonCount + 1)
        m_core.Violation("message box with " + std::to_string(lineCount) + " lines and " + std::to_string(buttonCount) +
                  " buttons");

    // A box without buttons returns -1 and leaves the answer queue alone, so the next answer stays
    // for the next box that has buttons.
    int32_t result = -1;
    if (buttonCount > 0) {
        if (m_boxAnswers.empty()) {
            m_unanswered.push_back("message box \"" + record.Title() + "\"");
            // With a single button there is nothing to decide, so the box counts as unanswered but
            // not as an open question.
            if (buttonCount > 1)
                m_unansweredQuestions.push_back(m_unanswered.back());
        } else {
            result = m_boxAnswers.front();
            m_boxAnswers.pop_front();
            record.Answered = true;
            if (result >= buttonCount)
                m_core.Violation("message box answer " + std::to_string(result) + " beyond its buttons");
        }
    }
    record.Answer = result;
    // Has to come before the move below, as it still searches the record's lines.
    TypeKeysForBox(record);
    m_boxes.push_back(std::move(record));
    return result;
}
