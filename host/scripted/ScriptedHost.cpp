// The scripted front: its life over the core, the queued answers and the
// records it keeps.
#include "ScriptedHost.h"

namespace {

// The options with the call log kept in log as well (and still handed to a
// CallLog they give) when asked.
HostOptions KeepingLog(HostOptions options, CallLog callLog, std::vector<std::string>& log)
{
    if (callLog == CallLog::Kept)
        options.CallLog = [&log, also = std::move(options.CallLog)](const std::string& line) {
            log.push_back(line);
            if (also)
                also(line);
        };
    return options;
}

} // namespace

ScriptedHost::ScriptedHost(HostOptions options, CallLog callLog)
    : m_core(KeepingLog(std::move(options), callLog, m_log), *this)
{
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
    m_core.ClearRecords();
    m_log.clear();
    m_boxes.clear();
    m_menus.clear();
    m_dialogs.clear();
    m_viewers.clear();
    m_screenSaves = 0;
    m_screenFlushes = 0;
}
