// The full-screen front of the stand-in host: with its host core it draws
// two panels side by side (a file panel on a real directory, and the
// plug-in's panel once it is opened), the command line and the key bar,
// reads the keys a person presses and turns them into the plug-in's calls,
// and answers what the plug-in shows (menus, boxes, dialogs, saved screen
// areas, the viewer) with windows on the terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostCore.h"
#include "PanelView.h"
#include "TerminalUi.h"

class DialogWindow;

struct TerminalHostOptions
{
    HostOptions Host;
    std::string Directory;          // the file panels' directory
    int IdleMilliseconds = 1000;    // how long without a key makes an idle event
    bool Mouse = true;              // clicks and the wheel (off: the terminal's own selection)
    bool ConfirmQuit = true;        // F10 asks first
};

// The front holds its screen, the windows' share of it (TerminalUi) and
// its core, which it makes last: the plug-in starts once the front can
// answer, and is closed (ClosePlugin) while it still can.
class TerminalHost : private HostFront
{
public:
    TerminalHost(TerminalHostOptions options, TerminalScreen& screen);

    // Runs until F10 or an interrupt.
    void Run();

private:
    // ---- HostFront ----
    int32_t PresentMenu(int32_t x, int32_t y, int32_t maxHeight, uint32_t flags, const char* title, const char* bottom,
                        const char* helpTopic, const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items,
                        int32_t count) override;
    int32_t PresentMessageBox(uint32_t flags, const char* helpTopic, const char* const* lines, int32_t lineCount,
                              int32_t buttonCount) override;
    int32_t PresentDialog(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* helpTopic, DialogItem* items,
                          int32_t count, DialogHandler handler) override;
    intptr_t SendToDialog(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) override;
    intptr_t DialogDefault(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2) override;
    HANDLE SaveScreenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void RestoreScreenArea(HANDLE screen) override;
    void WriteScreenText(int32_t x, int32_t y, int32_t color, const char* text) override;
    int32_t PresentViewer(const char* fileName, const char* title, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          uint32_t flags) override;

    // ---- The two-panel screen ----
    PanelModel& LeftPanel() { return m_leftActive ? m_core.ActivePanel() : m_core.PassivePanel(); }
    PanelModel& RightPanel() { return m_leftActive ? m_core.PassivePanel() : m_core.ActivePanel(); }
    void DrawPanels();
    void DrawCommandLine();
    void DrawPanelKeyBar();
    // Where the left and right panels lie on the screen now.
    PanelArea LeftArea() const;
    PanelArea RightArea() const;

    // ---- What the keys do ----
    // False when the key ends the host.
    bool HandleKey(const TerminalKey& key);
    // False when the click ends the host (on F10 in the key bar).
    bool HandleMouse(const TerminalKey& event);
    // Whether the user wants to leave (F10 asks when the options say so).
    bool ConfirmQuit();
    // The idle event to every plug-in panel shown, passive or active.
    void SendIdleToPanels();
    void HandleFilePanelKey(const TerminalKey& key);
    void HandlePluginPanelKey(const TerminalKey& key);
    void RunCommand();
    void ShowPluginsMenu();
    void ShowConfigurationMenu();
    void ShowHelp();
    void ShowNotice(const std::string& title, const std::string& text);
    void CopyToOtherPanel();
    void ViewFile(const std::string& path);
    void EditFile(const std::string& path);
    // Picks the plug-in from the plug-ins menu of the viewer or the editor.
    void PickFromMenu(bool inEditor);
    // The plug-in's entries of a menu (plug-ins or configuration), -1 for Esc.
    int32_t ChoosePluginEntry(const std::string& title, bool configuration);

    // The file panels read their directory again (keeping the cursor's
    // name); the current directory follows the active one.
    void ReadFilePanels();
    void ChangeDirectory(PanelModel& panel, const std::string& directory);
    std::string ActiveDirectory();

    TerminalScreen& m_screen;
    TerminalUi m_ui;
    int m_idleMilliseconds;
    bool m_confirmQuit;
    bool m_leftActive = true;
    std::string m_commandLine;
    std::map<intptr_t, SavedArea> m_savedAreas;
    intptr_t m_nextSavedArea = 1;
    std::vector<DialogWindow*> m_dialogs;
    HostCore m_core;   // last: see above
};
