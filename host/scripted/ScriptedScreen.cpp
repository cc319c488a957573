// The scripted front's screen: saved areas (counted, each to be restored
// once), text written onto it, and the viewer (recording the file it shows).
#include "ScriptedHost.h"

#include <fstream>
#include <sstream>

// Stands in for the screen without drawing anything: calls are logged, and saved areas and viewers
// are kept as data. A save hands out a number that stays in a set until the matching restore takes
// it out.
HANDLE ScriptedHost::SaveScreenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    m_core.LogCall("SaveScreenArea " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
            std::to_string(y2));
    ++m_screenSaves;
    // The handle is just this counter's value in the shape of a pointer; it points to nothing and
    // must not be dereferenced.
    const intptr_t screen = m_nextScreen++;
    m_savedScreens.insert(screen);
    return reinterpret_cast<HANDLE>(screen);
}

void ScriptedHost::RestoreScreenArea(HANDLE screen)
{
    m_core.LogCall("RestoreScreenArea");
    // Nothing is erased for a handle that was never given out or was already restored, so a second
    // restore of the same area is reported too.
    if (m_savedScreens.erase(reinterpret_cast<intptr_t>(screen)) == 0)
        m_core.Violation("RestoreScreenArea of a screen that is not saved");
}

int32_t ScriptedHost::PresentViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2,
                                 int32_t y2, uint32_t flags)
{
    ViewerRecord record;
    record.Caller = m_core.Caller();
    record.Order = m_core.NextRecordOrder();
    record.FileName = fileName != nullptr ? fileName : "";
    record.Title = title != nullptr ? title : "";
    record.X1 = x1;
    record.Y1 = y1;
    record.X2 = x2;
    record.Y2 = y2;
    record.Flags = flags;
    // The contents are copied now, in binary, so the record keeps them even if the file is later
    // changed or deleted.
    std::ifstream file(record.FileName, std::ios::binary);
    if (file) {
        std::ostringstream contents;
        contents << file.rdbuf();
        record.FileExisted = true;
        record.Contents = contents.str();
    }
    m_core.LogCall("OpenViewer " + record.Title);
    // Returns 1 when the file could be opened, else 0; read before the record is moved away.
    const int32_t result = record.FileExisted ? 1 : 0;
    m_viewers.push_back(std::move(record));
    return result;
}

void ScriptedHost::WriteScreenText(int32_t x, int32_t y, int32_t color, const char* text)
{
    m_core.LogCall(text == nullptr ? std::string("ScreenText flush") : "ScreenText " + std::string(text));
    if (text == nullptr)
        ++m_screenFlushes;
}
