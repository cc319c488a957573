// Message boxes and the two error reports.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "LanguageMessages.h"

// Message box flags.
constexpr uint32_t MessagePlain = 0;
constexpr uint32_t MessageWarning = 1;

// Shows lines (the first is the title), then the buttons' language texts.
// Returns the chosen button from 0, or a negative value when cancelled; with
// no buttons the box stays drawn and the call returns at once.
int32_t ComposeMessage(uint32_t flags, const char* const* lines, int32_t lineCount, const Msg* buttons,
                       int32_t buttonCount);
int32_t ComposeMessage(uint32_t flags, std::initializer_list<const char*> lines,
                       std::initializer_list<Msg> buttons);

// Draws a plain box of lines (the first is the title) without buttons: it
// stays on the screen while the work goes on, and the call returns at once.
void ShowNotice(std::initializer_list<const char*> lines);

// Reports the exception being handled; call only from inside a catch block.
void ReportException(const char* entryPoint);

// Reports the failed system call whose error is the thread's last error.
void ReportWin32Error(const char* operation);
// The same for a call about one thing of several (a file of a print):
// its name, in the console code page, is a line of the box of its own,
// after the error's lines.
void ReportWin32Error(const char* operation, const std::string& subject);

// Discards every pending console input event.
void FlushConsoleInput();
