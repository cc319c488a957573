// Message boxes and the two error reports.
#include "Messages.h"

#include <cstring>
#include <cstdlib>
#include <string>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>
#endif

#include "Exceptions.h"
#include "FormatText.h"
#include "Host.h"
#include "MemoryBlocks.h"
#include "Win32.h"

namespace {

const char* const EmptyExceptionText = "Unknow error occured. (Empty error message)";

// The two lines of a report text: line 1 ends at the first line feed, or,
// without one, at the first period followed by a blank (the period is
// dropped, the blank starts line 2). Without either the text is one line.
struct ReportLines
{
    std::string First;
    std::string Second;
    bool HasSecond = false;
};

ReportLines SplitReportText(const std::string& text)
{
    ReportLines lines;
    size_t end = text.find('\n');
    if (end == std::string::npos)
        end = text.find(". ");
    if (end == std::string::npos) {
        lines.First = text;
        return lines;
    }
    lines.First = text.substr(0, end);
    lines.Second = text.substr(end + 1);
    lines.HasSecond = true;
    return lines;
}

// Shows title, the report lines, what the report is about when given and
// the OK button as a warning with one button. The lines live on the stack:
// a report must not need the heap, which may be what failed.
void ShowReport(const std::string& title, const ReportLines& lines, const std::string* subject = nullptr)
{
    const char* shown[5];
    int32_t count = 0;
    shown[count++] = title.c_str();
    shown[count++] = lines.First.c_str();
    if (lines.HasSecond)
        shown[count++] = lines.Second.c_str();
    if (subject)
        shown[count++] = subject->c_str();
    shown[count++] = LangString(Msg::OkButton);
    HostShowMessageBox(MessageWarning, shown, count, 1);
}

// The readable name of a type, as the compiler spells it in source.
std::string TypeName(const std::type_info& type)
{
#if defined(__GNUC__)
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && readable != nullptr) {
        std::string name(readable);
        std::free(readable);
        return name;
    }
    std::free(readable);
#endif
    return type.name();
}

// ReportSystemError - the body of both forms of ReportWin32Error; the
// error is read before anything else runs.
void ReportSystemError(const char* operation, const std::string* subject)
{
    const DWORD code = GetLastError();
    std::string text = Win32ErrorText(code);
    if (!text.empty())
        CharToOemBuffA(text.data(), text.data(), static_cast<DWORD>(text.size()));
    const std::string title = FormatText(LangString(Msg::Win32ErrorTitle), {operation});
    ShowReport(title, SplitReportText(text), subject);
}

} // namespace

// ComposeMessage - a message box of the given lines and buttons.
//
// The first line is the box's title; the texts of the button messages
// follow the lines. With no buttons the host draws the box and
// returns at once, leaving it on the screen while the work goes on. Returns
// the host's answer: the chosen button from 0, negative when cancelled.
// Raises SystemError when the array of lines cannot be allocated.
int32_t ComposeMessage(uint32_t flags, const char* const* lines, int32_t lineCount, const Msg* buttons,
                       int32_t buttonCount)
{
    if (lineCount < 0)
        lineCount = 0;
    if (buttonCount < 0)
        buttonCount = 0;
    const int32_t total = lineCount + buttonCount;
    BlockHolder<const char*> shown(sizeof(const char*) * (total > 0 ? total : 1));
    for (int32_t i = 0; i < lineCount; ++i)
        shown[i] = lines[i];
    for (int32_t i = 0; i < buttonCount; ++i)
        shown[lineCount + i] = LangString(buttons[i]);
    return HostShowMessageBox(flags, shown.Get(), total, buttonCount);
}

int32_t ComposeMessage(uint32_t flags, std::initializer_list<const char*> lines, std::initializer_list<Msg> buttons)
{
    return ComposeMessage(flags, lines.begin(), static_cast<int32_t>(lines.size()), buttons.begin(),
                          static_cast<int32_t>(buttons.size()));
}

// ShowNotice - a message box without buttons, which the host leaves drawn.
void ShowNotice(std::initializer_list<const char*> lines)
{
    ComposeMessage(MessagePlain, lines.begin(), static_cast<int32_t>(lines.size()), nullptr, 0);
}

// ReportException - the report of the exception being handled, titled with
// its class name and the entry point's name.
//
// Call only from inside a catch block. Keys typed ahead are discarded first
// so that they cannot close the report. The abort with which OpenPlugin ends
// without a panel is silent. An empty first line is replaced by a fixed
// text. Nothing that goes wrong while reporting leaves this function.
void ReportException(const char* entryPoint)
{
    try {
        FlushConsoleInput();

        std::string className;
        std::string message;
        try {
            throw;
        } catch (const AbortRequest&) {
            return;
        } catch (const PluginException& exception) {
            className = exception.ClassName();
            message = exception.what();
        } catch (const std::exception& exception) {
            className = TypeName(typeid(exception));
            message = exception.what();
        } catch (...) {
            className = "UnknownException";
        }

        const std::string title = FormatText(LangString(Msg::ExceptionReportTitle), {className, entryPoint});
        ReportLines lines = SplitReportText(message);
        if (lines.First.empty())
            lines.First = EmptyExceptionText;
        ShowReport(title, lines);
    } catch (...) {
    }
}

// ReportWin32Error - the report of a failed system call, titled with the
// operation's name.
//
// Call at once after the failed call: the thread's last error is read
// first. The text is the fixed Win32 error text of that code, converted to
// the console code page. Does not flush the console input and catches
// nothing (a failure to format reaches the entry point's handler).
void ReportWin32Error(const char* operation)
{
    ReportSystemError(operation, nullptr);
}

// ReportWin32Error - the same, naming what the failed call was about: of
// several files printed, the report must say which one failed.
void ReportWin32Error(const char* operation, const std::string& subject)
{
    ReportSystemError(operation, &subject);
}

// FlushConsoleInput - discards every pending console input event.
void FlushConsoleInput()
{
    FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}
