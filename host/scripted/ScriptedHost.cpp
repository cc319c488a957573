// The scripted front: its life over the core, the queued answers and the
// records it keeps.
#include "ScriptedHost.h"

ScriptedHost::ScriptedHost(HostOptions options) : HostCore(std::move(options), *this)
{
    StartUp();
}

ScriptedHost::~ScriptedHost()
{
    Shutdown();
}

ScriptedHost* ScriptedHost::Current()
{
    return dynamic_cast<ScriptedHost*>(HostCore::Current());
}

void ScriptedHost::AnswerMenu(int32_t choice, int32_t breakCode)
{
    m_menuAnswers.push_back({choice, breakCode});
}

void ScriptedHost::AnswerMessageBox(int32_t button)
{
    m_boxAnswers.push_back(button);
}

void ScriptedHost::AnswerDialog(DialogScript script)
{
    m_dialogAnswers.push_back(std::move(script));
}

void ScriptedHost::ClearRecords()
{
    HostCore::ClearRecords();
    m_boxes.clear();
    m_menus.clear();
    m_dialogs.clear();
    m_viewers.clear();
    m_screenSaves = 0;
    m_screenFlushes = 0;
}
