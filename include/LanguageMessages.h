// The language messages by name: every text the plug-in shows from its
// language file (lang/Quillet.en.lng and its translations).
//
// The numbers are the file's and never change: stored files and every
// translation rely on them. A new message takes the next free number, a
// row here and a line in each language file. Each row gives the message's
// name, its number and the placeholders the code formats into its text,
// in order ("" for a text shown as it is); tests hold the rows and the
// English file together.
#pragma once

#include <cstdint>

#define QUILLET_LANGUAGE_MESSAGES(X)                                                                  \
    /* The blank: hides a host key label, captions nothing, a job status of no single bit. */       \
    X(Blank, 0, "")                                                                                  \
    /* Buttons. */                                                                                   \
    X(OkButton, 1, "")                                                                               \
    X(CancelButton, 2, "")                                                                           \
    X(YesButton, 3, "")                                                                              \
    X(NoButton, 4, "")                                                                               \
    X(PrintButton, 5, "")                                                                            \
    X(SaveButton, 6, "")                                                                             \
    /* The plug-in's title: menus, the panel at the printer level, warnings. */                     \
    X(PluginTitle, 7, "")                                                                            \
    /* Confirmations on the panel; the one item's name follows the single forms. */                 \
    X(CancelJobQuestion, 8, "")                                                                      \
    X(CancelJobsQuestion, 9, "%d")                                                                   \
    X(PurgeQuestion, 10, "")                                                                         \
    X(PurgePrintersQuestion, 11, "%d")                                                               \
    /* Report titles: the exception's class and the entry point; the failed operation. */           \
    X(ExceptionReportTitle, 12, "%s%s")                                                              \
    X(Win32ErrorTitle, 13, "%s")                                                                     \
    /* Panel title while a list is read; printing notices. */                                       \
    X(ReadingTitle, 14, "")                                                                          \
    X(PreparingPrinterText, 15, "")                                                                  \
    X(PrintingTitle, 16, "")                                                                         \
    /* Key bar labels. */                                                                            \
    X(RestartKeyLabel, 17, "")                                                                       \
    X(PauseKeyLabel, 18, "")                                                                         \
    X(ResumeKeyLabel, 19, "")                                                                        \
    X(PurgeKeyLabel, 20, "")                                                                         \
    X(CancelJobsKeyLabel, 21, "")                                                                    \
    X(AddPrinterKeyLabel, 22, "")                                                                    \
    X(RemovePrintersKeyLabel, 23, "")                                                                \
    X(NetworkKeyLabel, 24, "")                                                                       \
    /* Job status texts, one per status bit. */                                                      \
    X(JobPaused, 25, "")                                                                             \
    X(JobError, 26, "")                                                                              \
    X(JobDeleting, 27, "")                                                                           \
    X(JobSpooling, 28, "")                                                                           \
    X(JobPrinting, 29, "")                                                                           \
    X(JobOffline, 30, "")                                                                            \
    X(JobPaperOut, 31, "")                                                                           \
    X(JobPrinted, 32, "")                                                                            \
    /* Printer status texts, one per status bit; Ready when no single listed bit applies. */        \
    X(PrinterPaused, 33, "")                                                                         \
    X(PrinterDeleting, 34, "")                                                                       \
    X(PrinterBusy, 35, "")                                                                           \
    X(PrinterDoorOpen, 36, "")                                                                       \
    X(PrinterError, 37, "")                                                                          \
    X(PrinterInitializing, 38, "")                                                                   \
    X(PrinterIoActive, 39, "")                                                                       \
    X(PrinterManualFeed, 40, "")                                                                     \
    X(PrinterNoToner, 41, "")                                                                        \
    X(PrinterNotAvailable, 42, "")                                                                   \
    X(PrinterOffline, 43, "")                                                                        \
    X(PrinterOutOfMemory, 44, "")                                                                    \
    X(PrinterOutputBinFull, 45, "")                                                                  \
    X(PrinterPagePunt, 46, "")                                                                       \
    X(PrinterPaperJam, 47, "")                                                                       \
    X(PrinterPaperOut, 48, "")                                                                       \
    X(PrinterPaperProblem, 49, "")                                                                   \
    X(PrinterPrinting, 50, "")                                                                       \
    X(PrinterProcessing, 51, "")                                                                     \
    X(PrinterTonerLow, 52, "")                                                                       \
    X(PrinterUserIntervention, 53, "")                                                               \
    X(PrinterWaiting, 54, "")                                                                        \
    X(PrinterWarmingUp, 55, "")                                                                      \
    X(PrinterReady, 56, "")                                                                          \
    /* Column titles. */                                                                             \
    X(DocumentColumnTitle, 57, "")                                                                   \
    X(StatusColumnTitle, 58, "")                                                                     \
    X(PrinterColumnTitle, 59, "")                                                                    \
    X(JobsColumnTitle, 60, "")                                                                       \
    /* What is printed, and where to. */                                                             \
    X(PrintedFileTitle, 61, "%s")                                                                    \
    X(PrintedFileCountTitle, 62, "%d")                                                               \
    X(NoPrinterText, 63, "")                                                                         \
    X(PrintToMenuTitle, 64, "")                                                                      \
    X(EditDefaultsMenuTitle, 65, "")                                                                 \
    /* The configuration menu; its items also title what they open. */                             \
    X(ConfigurationMenuTitle, 66, "")                                                                \
    X(InterfaceSettingsTitle, 67, "")                                                                \
    X(PrinterDefaultsTitle, 68, "")                                                                  \
    X(AboutTitle, 69, "")                                                                            \
    X(CodeTableMenuTitle, 70, "")                                                                    \
    /* Print options and settings captions. */                                                       \
    X(FormFeedLabel, 71, "")                                                                         \
    X(ConvertDataLabel, 72, "")                                                                      \
    X(SourceTableButton, 73, "")                                                                     \
    X(PrinterTableButton, 74, "")                                                                    \
    X(AddToDisksMenuLabel, 75, "")                                                                   \
    X(DisksMenuNumberLabel, 76, "")                                                                  \
    X(ViewModeLabel, 77, "")                                                                         \
    X(OpenAfterCommandPrintLabel, 78, "")                                                            \
    X(SelectedBlockOnlyLabel, 79, "")                                                                \
    /* 80 is not used. */                                                                            \
    X(MonitorLabel, 81, "")                                                                          \
    X(HexDumpLabel, 82, "")                                                                          \
    /* The plug-ins menu. */                                                                         \
    X(PluginsMenuTitle, 83, "")                                                                      \
    X(OpenPanelMenuItem, 84, "")                                                                     \
    X(PrintSelectedFilesMenuItem, 85, "")                                                            \
    X(PrintCurrentFileMenuItem, 86, "")                                                              \
    /* Adding a local printer. */                                                                    \
    X(AddPrinterTitle, 87, "")                                                                       \
    X(NewPrinterNameLabel, 88, "")                                                                   \
    X(NewPrinterCommentLabel, 89, "")                                                                \
    X(NewPrinterPortLabel, 90, "")                                                                   \
    X(NewPrinterDriverLabel, 91, "")                                                                 \
    X(NewPrinterProcessorLabel, 92, "")                                                              \
    X(AddButton, 93, "")                                                                             \
    X(SettingsButton, 94, "")                                                                        \
    X(PrinterAddedTitle, 95, "")                                                                     \
    X(PrinterAddedText, 96, "")                                                                      \
    X(ChangeSettingsQuestion, 97, "")                                                                \
    /* Removing printers. */                                                                         \
    X(RemovePrinterQuestion, 98, "%s")                                                               \
    X(RemovePrintersQuestion, 99, "%d")                                                              \
    X(RemovePrintersTitle, 100, "")                                                                  \
    X(RemoveButton, 101, "")                                                                         \
    /* Network printer connections. */                                                               \
    X(SearchingNetworkText, 102, "")                                                                 \
    X(NetworkPrintersTitle, 103, "")                                                                 \
    X(NoNetworkPrinterText, 104, "")                                                                 \
    /* Printer defaults: data sent around each document. */                                         \
    X(PrintBeforeLabel, 105, "")                                                                     \
    X(PrintAfterLabel, 106, "")                                                                      \
    X(NetworkMenuBottom, 107, "")                                                                    \
    /* Printer properties. */                                                                        \
    X(PrinterServerProperty, 108, "")                                                                \
    X(PrinterNameProperty, 109, "")                                                                  \
    X(PrinterShareNameProperty, 110, "")                                                             \
    X(PrinterPortProperty, 111, "")                                                                  \
    X(PrinterDriverProperty, 112, "")                                                                \
    X(PrinterCommentProperty, 113, "")                                                               \
    X(PrinterLocationProperty, 114, "")                                                              \
    X(PrinterSeparatorFileProperty, 115, "")                                                         \
    X(PrinterProcessorProperty, 116, "")                                                             \
    X(PrinterDataTypeProperty, 117, "")                                                              \
    X(PrinterParametersProperty, 118, "")                                                            \
    X(PrinterPriorityProperty, 119, "")                                                              \
    X(PrinterDefaultPriorityProperty, 120, "")                                                       \
    X(PrinterStatusProperty, 121, "")                                                                \
    X(PrinterJobsProperty, 122, "")                                                                  \
    X(PrinterPagesPerMinuteProperty, 123, "")                                                        \
    /* Job properties. */                                                                            \
    X(JobIdProperty, 124, "")                                                                        \
    X(JobPrinterNameProperty, 125, "")                                                               \
    X(JobMachineProperty, 126, "")                                                                   \
    X(JobUserProperty, 127, "")                                                                      \
    X(JobDocumentProperty, 128, "")                                                                  \
    X(JobNotifyProperty, 129, "")                                                                    \
    X(JobDataTypeProperty, 130, "")                                                                  \
    X(JobProcessorProperty, 131, "")                                                                 \
    X(JobParametersProperty, 132, "")                                                                \
    X(JobDriverProperty, 133, "")                                                                    \
    X(JobStatusProperty, 134, "")                                                                    \
    X(JobPriorityProperty, 135, "")                                                                  \
    X(JobSizeProperty, 136, "")                                                                      \
    X(JobPositionProperty, 137, "")                                                                  \
    X(JobPagesProperty, 138, "")                                                                     \
    X(JobPagesPrintedProperty, 139, "")                                                              \
    /* Print options: the numbers' captions. */                                                      \
    X(LinesPerPageLabel, 140, "")                                                                    \
    X(CharsPerLineLabel, 141, "")                                                                    \
    X(CopiesLabel, 142, "")                                                                          \
    /* The plug-in refused to start from a plug-in panel. */                                        \
    X(StartRefusedTitle, 143, "")                                                                    \
    X(StartRefusedText, 144, "")                                                                     \
    /* Interface setting; print options check boxes. */                                              \
    X(ShowDialogLabel, 145, "")                                                                      \
    X(RawModeLabel, 146, "")                                                                         \
    X(PrintHeaderLabel, 147, "")                                                                     \
    /* Key bar, printer level: make the printer under the cursor the default. */                     \
    X(DefaultKeyLabel, 148, "")                                                                      \
    /* Key bar, job level: the selected jobs' priority up and down. */                                \
    X(RaisePriorityKeyLabel, 149, "")                                                                \
    X(LowerPriorityKeyLabel, 150, "")                                                                \
    /* Key bar, job level: only the user's jobs; the title meanwhile, around the printer's name. */  \
    X(MyJobsKeyLabel, 151, "")                                                                       \
    X(MyJobsTitle, 152, "%s")                                                                        \
    /* Key bar, printer level: print the calibration page of the printer under the cursor. */        \
    X(CalibrationKeyLabel, 153, "")                                                                  \
    /* The calibration page: its title (the document's name too), the date line's label, */          \
    /* and the notes on a width or page length the page draws instead of the stored one. */          \
    X(CalibrationTitle, 154, "")                                                                     \
    X(CalibrationDateLabel, 155, "")                                                                 \
    X(CalibrationNoneSetNote, 156, "%d")                                                             \
    X(CalibrationTooLargeNote, 157, "%d")                                                            \
    /* The calibration page: the note under the grid when cells stand in for control bytes. */       \
    X(CalibrationControlNote, 158, "")                                                               \
    /* Printer properties: whether the printer is the system's default, and its two answers. */     \
    X(PrinterDefaultProperty, 159, "")                                                               \
    X(PrinterIsDefaultValue, 160, "")                                                                \
    X(PrinterIsNotDefaultValue, 161, "")                                                             \
    /* Key bar, job level: finished jobs only; the title meanwhile, around the printer's name. */    \
    X(FinishedKeyLabel, 162, "")                                                                     \
    X(FinishedTitle, 163, "%s")                                                                      \
    /* Key bar, printer level: keep printed documents, on and off. */                                \
    X(KeepKeyLabel, 164, "")                                                                         \
    /* A finished job's row: its outcome, around the date and time it finished. */                   \
    X(FinishedPrinted, 165, "%s")                                                                    \
    X(FinishedFailed, 166, "%s")                                                                     \
    X(FinishedCancelled, 167, "%s")                                                                  \
    /* Properties of a printer: whether it keeps printed documents, and the two values. */           \
    X(PrinterKeepPrintedProperty, 168, "")                                                           \
    X(KeepPrintedOn, 169, "")                                                                        \
    X(KeepPrintedOff, 170, "")                                                                       \
    /* Properties of a job: submitted (local time), pages printed of all, the time printing, */      \
    /* when it finished; the pages value, and the value of what the spooler does not know. */        \
    X(JobSubmittedProperty, 171, "")                                                                 \
    X(JobPagesOfProperty, 172, "")                                                                   \
    X(PagesOfValue, 173, "%d%d")                                                                     \
    X(UnknownValue, 174, "")                                                                         \
    X(JobPrintingTimeProperty, 175, "")                                                              \
    X(JobFinishedProperty, 176, "")                                                                  \
    /* Restarting a finished job whose document the spooler did not keep: the report's text. */      \
    X(NoKeptDocument, 177, "")

// A language message by its role.
enum class Msg : int32_t
{
// Each row becomes one enumerator: X(JobPaused, 25, "") turns into JobPaused = 25, and the
// placeholders are dropped. The explicit number matters because counting on from the row before
// would give MonitorLabel 80 instead of 81, and shift every later message with it. A name used
// twice stops the build, but a number used twice does not: C++ lets two enumerators share a value,
// and both would then stand for the same text. The comma belongs to the helper, so the last row
// leaves a trailing one, which an enum allows.
#define QUILLET_MESSAGE_NAME(name, number, placeholders) name = number,
    QUILLET_LANGUAGE_MESSAGES(QUILLET_MESSAGE_NAME)
#undef QUILLET_MESSAGE_NAME
};

// The message's number in the language file.
constexpr int32_t MessageNumber(Msg message)
{
    // The cast is needed because a scoped enum does not convert to an integer by itself. It loses
    // nothing, since Msg is stored as int32_t, and being constexpr the result can serve in
    // constant expressions: MessageNumber(Msg::PrinterReady) is 56 at compile time. The value is
    // not checked against the table, so a Msg cast from an unlisted number such as 80 comes back
    // as 80. Do not use the result as an index into MessageCatalogue; the two agree only up to 79,
    // SelectedBlockOnlyLabel.
    return static_cast<int32_t>(message);
}

// One row of the catalogue, for the checks against a language file.
struct MessageCatalogueRow
{
    // The order of the three fields is the order in which MessageCatalogue's braces fill them, so
    // moving a field means changing the row helper too. Both pointers refer to string literals,
    // which live as long as the program and must not be freed or written to. Placeholders is an
    // empty string rather than null for a text shown as it is, so it can be compared without a
    // null check; compare its characters, not the pointer. For ExceptionReportTitle it holds
    // "%s%s": two texts, in that order. A translation that swapped a %s for a %d would no longer
    // fit the arguments given.
    Msg Message;
    const char* Name;
    const char* Placeholders;   // the conversions the code formats in, in order
};

// The array takes its length from the table, which gives 157 rows for the numbers 0 to 157 with 80
// left out. From the gap on, a row's index is therefore one less than its number:
// MessageCatalogue[80] holds MonitorLabel, number 81, and the last row, index 156, holds number
// 157. Find a message by comparing the Message field instead of indexing by number. The # in the
// helper turns the name into text, so X(JobError, 26, "") becomes {Msg::JobError, "JobError", ""}.
// Being inline, the array is one shared object however many source files include the header.
inline constexpr MessageCatalogueRow MessageCatalogue[] = {
#define QUILLET_MESSAGE_ROW(name, number, placeholders) {Msg::name, #name, placeholders},
    QUILLET_LANGUAGE_MESSAGES(QUILLET_MESSAGE_ROW)
#undef QUILLET_MESSAGE_ROW
};
