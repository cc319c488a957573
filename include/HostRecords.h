// Host wire records: the layouts the host and the plug-in exchange.
//
// Every record here is little-endian with 4-byte fields and no padding the
// host does not expect; the static_asserts below pin each size and every
// offset the plug-in reads or writes, on both targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Win32.h"

// Every host service and every export uses the Windows calling convention,
// also on Linux i386, so any host written against these records can load us.
#define HOSTAPI WINAPI

#pragma pack(push, 1)

// One menu item of the host's menu service.
struct MenuEntry
{
    // Holds at most 127 characters and the terminating zero; a longer text has to be cut before it
    // is stored, or it runs into IsSelected at offset 128.
    char Text[128];          // zero-terminated, console code page
    int32_t IsSelected;      // highlighted when the menu opens
    int32_t IsChecked;       // shows a check mark
    int32_t IsSeparator;     // a separator line
};

// One item of a file panel.
struct PanelItem
{
    // From here through ShortName the fields follow WIN32_FIND_DATAA in order and width: 4 + 3 * 8
    // + 4 * 4 + 260 + 14 = 318 bytes. The Windows structure is then padded to 320, so a whole find
    // record copied over this one would spill two bytes into PackedSizeHigh.
    uint32_t Attributes;             // Windows file attribute bits
    FILETIME CreationTime;
    FILETIME LastAccessTime;
    FILETIME LastWriteTime;
    // The upper half of a 64-bit size comes first, so the pair cannot be read as one little-endian
    // 64-bit number. The size is SizeHigh * 2^32 + SizeLow: 5 GiB is stored as SizeHigh 1 and
    // SizeLow 1073741824.
    uint32_t SizeHigh;
    uint32_t SizeLow;
    uint32_t Reserved[2];
    char Name[260];                  // zero-terminated, console code page
    // Fourteen bytes end at offset 318, which is not a multiple of four. Without the one-byte
    // packing the compiler would put two bytes of padding here and every later field would move.
    char ShortName[14];
    // This field and those after it lie at addresses that are not 4-byte aligned within the
    // record. Access them through the record, so that the compiler knows about the packing, and
    // not through a plain uint32_t pointer to the field.
    uint32_t PackedSizeHigh;
    uint32_t PackedSizeLow;
    uint32_t Flags;                  // host's; PanelItemSelected marks a selected item
    uint32_t NumberOfLinks;
    // A raw pointer without a destructor: copying the record copies the address, so two copies
    // share one text and it must be released once only.
    char* Description;               // owned by the plug-in until FreeFindData
    char* Owner;                     // owned by the plug-in until FreeFindData
    char** CustomColumnData;
    int32_t CustomColumnCount;
    uint32_t UserData;
    uint32_t CheckSumAndReserved[3];
};

// A single bit (bit 30) of Flags. Test it with a bitwise and, not by equality, because the host
// may have set other bits in the same field.
constexpr uint32_t PanelItemSelected = 0x40000000;
// These two have the values of FILE_ATTRIBUTE_READONLY and FILE_ATTRIBUTE_DIRECTORY, so Attributes
// can be compared with them without translation. They are bits too: a read-only directory has
// 0x11.
constexpr uint32_t FileAttributeReadOnly = 0x00000001;
constexpr uint32_t FileAttributeDirectory = 0x00000010;

// The host's record of one panel's state (panel command 1).
struct PanelSnapshot
{
    int32_t StructSize;
    int32_t IsPluginPanel;           // offset 4
    int32_t PanelType;
    int32_t Visible;
    int32_t Focus;
    // One 4-byte element, not four coordinates: it covers bytes 20 to 23. Widening it to a full
    // rectangle would push Items from 24 to 36.
    int32_t PanelRect[1];            // offset 20 (host-private)
    // The array's elements are 366 bytes apart, the packed size of PanelItem. Step through it with
    // a PanelItem pointer and ItemCount; a stride rounded up to 368 would drift by two bytes per
    // item.
    PanelItem* Items;                // offset 24
    int32_t ItemCount;               // offset 28
    PanelItem* SelectedItems;        // offset 32
    int32_t SelectedCount;           // offset 36
    int32_t CurrentItem;             // offset 40
    int32_t TopItem;                 // offset 44
    int32_t Reserved48[2];
    int32_t ViewMode;                // offset 56
    // Bytes 60 to 219. The gap has no meaning for the plug-in but its length does: 60 + 160 puts
    // CurrentDirectory at 220.
    uint8_t Reserved60[160];
    char CurrentDirectory[260];      // offset 220
    uint8_t Reserved480[16];
};

// The record GetPluginInfo fills.
struct HostRegistration
{
    int32_t StructSize;              // 44
    uint32_t Flags;
    // The record carries addresses, not texts. The host reads them after the filling call has
    // returned, so the arrays and their strings must outlive that call; arrays local to the
    // function would be gone by then.
    const char* const* DisksMenuStrings;
    const int32_t* DisksMenuNumbers;
    // The one count the record has for the disks menu. DisksMenuStrings and DisksMenuNumbers
    // therefore need to be kept at matching lengths.
    int32_t DisksMenuStringsNumber;
    const char* const* PluginMenuStrings;
    int32_t PluginMenuStringsNumber;
    const char* const* PluginConfigStrings;
    int32_t PluginConfigStringsNumber;
    const char* CommandPrefix;
    uint32_t SysId;
};

// A column layout of the panel description.
struct ColumnLayout
{
    const char* ColumnTypes;
    const char* ColumnWidths;
    // Unlike the string arrays of HostRegistration, this one has no count beside it in the record,
    // so a change to the number of columns has to be carried through to the titles by hand.
    const char* const* ColumnTitles;
    int32_t FullScreen;
    int32_t DetailedStatus;
    int32_t AlignExtensions;
    int32_t CaseConversion;
    const char* StatusColumnTypes;
    const char* StatusColumnWidths;
    uint32_t Reserved[2];
};

// Labels for F1..F12 in seven modifier groups.
struct KeyBarLabels
{
    // Index 0 is F1, so key Fn is at n - 1. With 4-byte pointers a group takes 48 bytes: the label
    // for Ctrl+F5 is CtrlTitles[4], at offset 48 + 4 * 4 = 64. The order of the groups is part of
    // the layout.
    const char* Titles[12];
    const char* CtrlTitles[12];
    const char* AltTitles[12];
    const char* ShiftTitles[12];
    const char* CtrlShiftTitles[12];
    const char* AltShiftTitles[12];
    const char* CtrlAltTitles[12];
};

// The panel description GetOpenPluginInfo fills.
struct PanelDescription
{
    int32_t StructSize;              // 72
    uint32_t Flags;
    // As in HostRegistration, the pointers in this record must stay valid after the export
    // returns. Texts that differ from panel to panel need storage that lives with the panel, not a
    // local buffer.
    const char* HostFile;
    const char* CurDir;
    const char* Format;
    const char* PanelTitle;
    const void* InfoLines;
    int32_t InfoLinesNumber;
    const char* const* DescrFiles;
    int32_t DescrFilesNumber;
    // Points at PanelModesNumber consecutive ColumnLayout records of 44 bytes; it is one
    // contiguous array, not an array of pointers.
    const ColumnLayout* PanelModesArray;
    int32_t PanelModesNumber;
    int32_t StartPanelMode;
    int32_t StartSortMode;
    int32_t StartSortOrder;
    const KeyBarLabels* KeyBar;
    const char* ShortcutData;
    uint32_t Reserved;
};

// One entry of a host list (combo box contents).
struct ListEntry
{
    // Combine and test with bit operations: ListEntrySelected is bit 16, which leaves the rest of
    // the field for other flags.
    uint32_t Flags;                  // ListEntrySelected marks the selected entry
    char Text[128];
    uint32_t Reserved[3];
};

constexpr uint32_t ListEntrySelected = 0x10000;

// The list a combo box points at.
struct HostList
{
    int32_t ItemsNumber;
    // The list holds the address of its entries, not the entries. A combo box adds one more step,
    // since DialogItem's State holds the address of this list; both have to exist for as long as
    // the dialog uses them.
    ListEntry* Items;
};

// One item of a host dialog.
struct DialogItem
{
    int32_t Kind;
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
    int32_t Focused;
    // Kind decides how this field is to be read, so set the two together. It is pointer-sized
    // because it may hold an address; the offset check for ItemFlags (24 + 4 = 28) holds only
    // where a pointer has four bytes.
    intptr_t State;                  // check state, history name or list address
    uint32_t ItemFlags;
    int32_t IsDefault;
    // Stored inside the item, so the 512 bytes include the terminating zero and a text has at most
    // 511 characters. This makes an item 548 bytes, which matters when a large dialog is built on
    // the stack.
    char Text[512];
};

// Dialog item kinds.
enum DialogItemKind : int32_t
{
    // The numbers are the values stored in Kind and so belong to the host's format. The gaps (1,
    // 2, 5 and 9) are deliberate to keep: letting the compiler count on would give DialogDoubleBox
    // 1 instead of 3.
    DialogText = 0,
    DialogDoubleBox = 3,
    DialogEdit = 4,
    DialogFixedEdit = 6,
    DialogButton = 7,
    DialogCheckBox = 8,
    DialogComboBox = 10,
};

// One host character table.
struct CodeTableRecord
{
    // Indexed directly by a byte value from 0 to 255. Convert a char to uint8_t first: where char
    // is signed, the byte 0x80 is -128 and would read in front of the table.
    uint8_t ToOemMap[256];
    uint8_t FromOemMap[256];
    uint8_t Reserved[512];
    char TableCaption[128];
};

// Signed, to match the int32_t arguments of the services. It has the same number as
// PanelItemSelected but belongs to a different service; the two are not interchangeable.
constexpr int32_t CodeTableDetect = 0x40000000;

// Editor command 6.
struct EditorState
{
    int32_t EditorId;
    const char* FileName;            // offset 4
    int32_t WindowSizeX;
    int32_t WindowSizeY;
    int32_t TotalLines;              // offset 16
    // CurLine to Overtype are the same six values, in the same order, as the whole of
    // EditorPosition: offset 20 + k here is offset k there. A position taken from this record can
    // thus be handed back through EditorSetPosition.
    int32_t CurLine;                 // 20
    int32_t CurPos;                  // 24
    int32_t CurTabPos;               // 28
    int32_t TopScreenLine;           // 32
    int32_t LeftPos;                 // 36
    int32_t Overtype;                // 40
    int32_t BlockType;               // 44
    int32_t BlockStartLine;          // 48
    int32_t AnsiMode;                // 52
    int32_t TableNum;                // 56
    // Keeps the record at 100 bytes. The command passes an address without a size and this record
    // has no StructSize, so a host that fills the full record would write past the end of a
    // shorter one.
    uint8_t Reserved[40];
};

// Editor command 0.
struct EditorLine
{
    int32_t LineNumber;              // -1: the cursor line
    // Take the extent from Length. String functions that look for a zero, such as strlen, would
    // run on past the line.
    const char* Text;                // not zero-terminated
    const char* LineEnd;
    int32_t Length;
    int32_t SelStart;
    int32_t SelEnd;
};

// Editor command 7.
struct EditorPosition
{
    int32_t Line;
    int32_t Column;
    int32_t TabPos;
    int32_t TopScreenLine;
    int32_t LeftPos;
    int32_t Overtype;
};

enum EditorCommandCode : int32_t
{
    // The command determines which record the untyped parameter must point at: EditorLine for 0,
    // EditorState for 6 and EditorPosition for 7. The compiler cannot check the pairing, because
    // the service takes a void pointer.
    EditorGetString = 0,
    EditorGetInfo = 6,
    EditorSetPosition = 7,
    EditorRedraw = 9,
};

// Viewer command 0.
struct ViewerState
{
    // Has to be set before the call, since the host can learn the record's size from it; a value
    // left over from uninitialized memory would misstate the buffer.
    int32_t StructSize;              // 96, written by the plug-in
    int32_t ViewerId;
    const char* FileName;            // offset 8
    uint8_t Reserved12[36];
    int32_t TableNum;                // 48
    int32_t AnsiMode;                // 52
    int32_t Unicode;                 // 56
    uint8_t Reserved60[8];
    int32_t Hex;                     // 68
    uint8_t Reserved72[24];
};

// Host services, in the order of their entries in the startup record.
typedef int32_t(HOSTAPI* ShowMenuService)(int32_t module, int32_t x, int32_t y, int32_t maxHeight, uint32_t flags,
                                         const char* title, const char* bottom, const char* helpTopic,
                                         const int32_t* breakKeys, int32_t* breakCode, const MenuEntry* items,
                                         int32_t count);
// The items are not const, unlike the entries of ShowMenuService, so the host may change them
// while the dialog runs. Pass a writable array and not a shared constant template.
typedef int32_t(HOSTAPI* RunDialogService)(int32_t module, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                          const char* helpTopic, DialogItem* items, int32_t count);
typedef int32_t(HOSTAPI* ShowMessageBoxService)(int32_t module, uint32_t flags, const char* helpTopic,
                                               const char* const* lines, int32_t lineCount, int32_t buttonCount);
typedef const char*(HOSTAPI* LangStringService)(int32_t module, int32_t messageNumber);
// The meaning of parameter depends on command: PanelGetSnapshot takes the address of a
// PanelSnapshot. As with the editor commands, a wrong record type compiles without complaint.
typedef int32_t(HOSTAPI* PanelCommandService)(HANDLE panel, int32_t command, void* parameter);
// The returned handle is what RestoreScreenService takes, so a caller has to keep it between the
// two calls.
typedef HANDLE(HOSTAPI* SaveScreenService)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
typedef void(HOSTAPI* RestoreScreenService)(HANDLE screen);
typedef int32_t(HOSTAPI* OpenViewerService)(const char* fileName, const char* title, int32_t x1, int32_t y1,
                                           int32_t x2, int32_t y2, uint32_t flags);
// Passes the buffer's size along with its address, which the editor and viewer commands do not;
// size must describe the buffer really supplied.
typedef int32_t(HOSTAPI* CodeTableQueryService)(int32_t command, void* buffer, int32_t size);
typedef void(HOSTAPI* ScreenTextService)(int32_t x, int32_t y, int32_t color, const char* text);
typedef int32_t(HOSTAPI* EditorCommandService)(int32_t command, void* parameter);
// The one signature here that the plug-in implements and the host calls. Under the i386 Windows
// convention the called function removes its arguments from the stack, so a handler declared
// without HOSTAPI would leave the stack pointer wrong on return.
typedef intptr_t(HOSTAPI* DialogHandler)(HANDLE dialog, int32_t message, int32_t param1, intptr_t param2);
// The first eight parameters are those of RunDialogService; the last four add the handler and its
// data. The count matters to the calling convention: twelve 4-byte arguments make 48 bytes for the
// service to remove, against 32 there.
typedef int32_t(HOSTAPI* RunDialogExService)(int32_t module, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                            const char* helpTopic, DialogItem* items, int32_t count,
                                            uint32_t reserved, uint32_t flags, DialogHandler handler,
                                            intptr_t param);
typedef intptr_t(HOSTAPI* DialogSendMessageService)(HANDLE dialog, int32_t message, int32_t param1,
                                                   intptr_t param2);
typedef intptr_t(HOSTAPI* DialogDefaultHandlerService)(HANDLE dialog, int32_t message, int32_t param1,
                                                      intptr_t param2);
typedef intptr_t(HOSTAPI* AdvancedCommandService)(int32_t module, int32_t command, void* parameter);
typedef int32_t(HOSTAPI* ViewerCommandService)(int32_t command, void* parameter);
// Gives a slot the width of a function pointer and nothing more. Do not call through it: a service
// that takes arguments would remove bytes from the stack that the caller had not pushed.
typedef void(HOSTAPI* UnusedService)();

// The host's startup record, as copied into HostInfo.
struct HostInfoRecord
{
    int32_t StructSize;                          // 0
    // Its 260 bytes put ModuleNumber at 4 + 260 = 264, and all the service offsets build on that.
    char ModuleName[260];                        // 4 (host-private)
    int32_t ModuleNumber;                        // 264
    // Copying the startup record copies this address and not the key's text, which remains the
    // host's.
    const char* RootKey;                         // 268
    ShowMenuService ShowMenu;                    // 272
    RunDialogService RunDialog;                  // 276
    ShowMessageBoxService ShowMessageBox;        // 280
    LangStringService LangString;                // 284
    PanelCommandService PanelCommand;            // 288
    SaveScreenService SaveScreenArea;            // 292
    RestoreScreenService RestoreScreenArea;      // 296
    // Placeholders that hold their services' places. With one element fewer, OpenViewer would be
    // read from 308, and the call would reach a different service with a different argument list.
    // The names of the reserved fields give the offset of their first slot.
    UnusedService Reserved300[3];                // 300..308
    OpenViewerService OpenViewer;                // 312
    UnusedService Reserved316[2];                // 316, 320
    CodeTableQueryService CodeTableQuery;        // 324
    ScreenTextService ScreenText;                // 328
    EditorCommandService EditorCommand;          // 332
    UnusedService Reserved336[2];                // 336, 340
    AdvancedCommandService AdvancedCommand;      // 344
    UnusedService Reserved348;                   // 348
    RunDialogExService RunDialogEx;              // 352
    DialogSendMessageService DialogSendMessage;  // 356
    DialogDefaultHandlerService DialogDefaultHandler; // 360
    UnusedService Reserved364;                   // 364
    // The last of 25 pointer slots: 272 + 25 * 4 = 372, the size checked below. A later service
    // has to be appended after this one, with the size check raised to match.
    ViewerCommandService ViewerCommand;          // 368
};

#pragma pack(pop)

// Panel commands the plug-in sends.
enum PanelCommandCode : int32_t
{
    // Passed as the int32_t command of PanelCommandService, hence the fixed numbers; the values
    // left out are not free for other use.
    PanelClose = 0,
    PanelGetSnapshot = 1,
    PanelUpdate = 3,
    PanelRedraw = 5,
    PanelRedrawOther = 6,
    PanelSetViewMode = 12,
};

// Checked at compile time, with no cost at run time. The # operator turns the names into the
// message, so a failure reads, for example, "PanelItem size" or "PanelItem.Flags offset" and names
// the record to look at.
#define HOST_RECORD_SIZE(record, size) static_assert(sizeof(record) == (size), #record " size")
#define HOST_RECORD_OFFSET(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "." #field " offset")

// 128 + 3 * 4 = 140. A record without pointers, so this check would also pass with 8-byte
// pointers; the checks of the pointer-bearing records below are what stop a 64-bit build.
HOST_RECORD_SIZE(MenuEntry, 140);
HOST_RECORD_OFFSET(MenuEntry, IsSelected, 128);
HOST_RECORD_OFFSET(MenuEntry, IsChecked, 132);
HOST_RECORD_OFFSET(MenuEntry, IsSeparator, 136);

HOST_RECORD_SIZE(PanelItem, 366);
HOST_RECORD_OFFSET(PanelItem, CreationTime, 4);
HOST_RECORD_OFFSET(PanelItem, LastAccessTime, 12);
HOST_RECORD_OFFSET(PanelItem, LastWriteTime, 20);
HOST_RECORD_OFFSET(PanelItem, SizeHigh, 28);
HOST_RECORD_OFFSET(PanelItem, SizeLow, 32);
HOST_RECORD_OFFSET(PanelItem, Name, 44);
HOST_RECORD_OFFSET(PanelItem, ShortName, 304);
HOST_RECORD_OFFSET(PanelItem, PackedSizeHigh, 318);
HOST_RECORD_OFFSET(PanelItem, PackedSizeLow, 322);
HOST_RECORD_OFFSET(PanelItem, Flags, 326);
HOST_RECORD_OFFSET(PanelItem, NumberOfLinks, 330);
HOST_RECORD_OFFSET(PanelItem, Description, 334);
HOST_RECORD_OFFSET(PanelItem, Owner, 338);
HOST_RECORD_OFFSET(PanelItem, CustomColumnData, 342);
HOST_RECORD_OFFSET(PanelItem, CustomColumnCount, 346);
HOST_RECORD_OFFSET(PanelItem, UserData, 350);
HOST_RECORD_OFFSET(PanelItem, CheckSumAndReserved, 354);

// The size alone would not notice two fields of equal width being swapped; the offsets that follow
// do.
HOST_RECORD_SIZE(PanelSnapshot, 496);
HOST_RECORD_OFFSET(PanelSnapshot, IsPluginPanel, 4);
HOST_RECORD_OFFSET(PanelSnapshot, Items, 24);
HOST_RECORD_OFFSET(PanelSnapshot, ItemCount, 28);
HOST_RECORD_OFFSET(PanelSnapshot, SelectedItems, 32);
HOST_RECORD_OFFSET(PanelSnapshot, SelectedCount, 36);
HOST_RECORD_OFFSET(PanelSnapshot, CurrentItem, 40);
HOST_RECORD_OFFSET(PanelSnapshot, TopItem, 44);
HOST_RECORD_OFFSET(PanelSnapshot, ViewMode, 56);
HOST_RECORD_OFFSET(PanelSnapshot, CurrentDirectory, 220);

HOST_RECORD_SIZE(HostRegistration, 44);
HOST_RECORD_OFFSET(HostRegistration, Flags, 4);
HOST_RECORD_OFFSET(HostRegistration, DisksMenuStrings, 8);
HOST_RECORD_OFFSET(HostRegistration, DisksMenuNumbers, 12);
HOST_RECORD_OFFSET(HostRegistration, DisksMenuStringsNumber, 16);
HOST_RECORD_OFFSET(HostRegistration, PluginMenuStrings, 20);
HOST_RECORD_OFFSET(HostRegistration, PluginMenuStringsNumber, 24);
HOST_RECORD_OFFSET(HostRegistration, PluginConfigStrings, 28);
HOST_RECORD_OFFSET(HostRegistration, PluginConfigStringsNumber, 32);
HOST_RECORD_OFFSET(HostRegistration, CommandPrefix, 36);
HOST_RECORD_OFFSET(HostRegistration, SysId, 40);

HOST_RECORD_SIZE(ColumnLayout, 44);
HOST_RECORD_OFFSET(ColumnLayout, ColumnWidths, 4);
HOST_RECORD_OFFSET(ColumnLayout, ColumnTitles, 8);
HOST_RECORD_OFFSET(ColumnLayout, FullScreen, 12);
HOST_RECORD_OFFSET(ColumnLayout, DetailedStatus, 16);
HOST_RECORD_OFFSET(ColumnLayout, AlignExtensions, 20);
HOST_RECORD_OFFSET(ColumnLayout, CaseConversion, 24);
HOST_RECORD_OFFSET(ColumnLayout, StatusColumnTypes, 28);
HOST_RECORD_OFFSET(ColumnLayout, StatusColumnWidths, 32);
HOST_RECORD_OFFSET(ColumnLayout, Reserved, 36);

// 7 groups * 12 keys * 4 bytes = 336.
HOST_RECORD_SIZE(KeyBarLabels, 336);
HOST_RECORD_OFFSET(KeyBarLabels, CtrlTitles, 48);
HOST_RECORD_OFFSET(KeyBarLabels, AltTitles, 96);
HOST_RECORD_OFFSET(KeyBarLabels, ShiftTitles, 144);
HOST_RECORD_OFFSET(KeyBarLabels, CtrlShiftTitles, 192);
HOST_RECORD_OFFSET(KeyBarLabels, AltShiftTitles, 240);
HOST_RECORD_OFFSET(KeyBarLabels, CtrlAltTitles, 288);

HOST_RECORD_SIZE(PanelDescription, 72);
HOST_RECORD_OFFSET(PanelDescription, Flags, 4);
HOST_RECORD_OFFSET(PanelDescription, HostFile, 8);
HOST_RECORD_OFFSET(PanelDescription, CurDir, 12);
HOST_RECORD_OFFSET(PanelDescription, Format, 16);
HOST_RECORD_OFFSET(PanelDescription, PanelTitle, 20);
HOST_RECORD_OFFSET(PanelDescription, InfoLines, 24);
HOST_RECORD_OFFSET(PanelDescription, InfoLinesNumber, 28);
HOST_RECORD_OFFSET(PanelDescription, DescrFiles, 32);
HOST_RECORD_OFFSET(PanelDescription, DescrFilesNumber, 36);
HOST_RECORD_OFFSET(PanelDescription, PanelModesArray, 40);
HOST_RECORD_OFFSET(PanelDescription, PanelModesNumber, 44);
HOST_RECORD_OFFSET(PanelDescription, StartPanelMode, 48);
HOST_RECORD_OFFSET(PanelDescription, StartSortMode, 52);
HOST_RECORD_OFFSET(PanelDescription, StartSortOrder, 56);
HOST_RECORD_OFFSET(PanelDescription, KeyBar, 60);
HOST_RECORD_OFFSET(PanelDescription, ShortcutData, 64);
HOST_RECORD_OFFSET(PanelDescription, Reserved, 68);

HOST_RECORD_SIZE(ListEntry, 144);
HOST_RECORD_OFFSET(ListEntry, Text, 4);
HOST_RECORD_OFFSET(ListEntry, Reserved, 132);

HOST_RECORD_SIZE(DialogItem, 548);
HOST_RECORD_OFFSET(DialogItem, Left, 4);
HOST_RECORD_OFFSET(DialogItem, Top, 8);
HOST_RECORD_OFFSET(DialogItem, Right, 12);
HOST_RECORD_OFFSET(DialogItem, Bottom, 16);
HOST_RECORD_OFFSET(DialogItem, Focused, 20);
HOST_RECORD_OFFSET(DialogItem, State, 24);
HOST_RECORD_OFFSET(DialogItem, ItemFlags, 28);
HOST_RECORD_OFFSET(DialogItem, IsDefault, 32);
HOST_RECORD_OFFSET(DialogItem, Text, 36);

// 256 + 256 + 512 + 128 = 1152; the caption starts after the two maps and the reserved block, at
// 1024.
HOST_RECORD_SIZE(CodeTableRecord, 1152);
HOST_RECORD_OFFSET(CodeTableRecord, FromOemMap, 256);
HOST_RECORD_OFFSET(CodeTableRecord, TableCaption, 1024);

HOST_RECORD_SIZE(EditorState, 100);
HOST_RECORD_OFFSET(EditorState, FileName, 4);
HOST_RECORD_OFFSET(EditorState, TotalLines, 16);
HOST_RECORD_OFFSET(EditorState, CurLine, 20);
HOST_RECORD_OFFSET(EditorState, CurPos, 24);
HOST_RECORD_OFFSET(EditorState, CurTabPos, 28);
HOST_RECORD_OFFSET(EditorState, TopScreenLine, 32);
HOST_RECORD_OFFSET(EditorState, LeftPos, 36);
HOST_RECORD_OFFSET(EditorState, Overtype, 40);
HOST_RECORD_OFFSET(EditorState, BlockType, 44);
HOST_RECORD_OFFSET(EditorState, BlockStartLine, 48);
HOST_RECORD_OFFSET(EditorState, AnsiMode, 52);
HOST_RECORD_OFFSET(EditorState, TableNum, 56);

HOST_RECORD_SIZE(EditorLine, 24);
HOST_RECORD_OFFSET(EditorLine, Text, 4);
HOST_RECORD_OFFSET(EditorLine, LineEnd, 8);
HOST_RECORD_OFFSET(EditorLine, Length, 12);
HOST_RECORD_OFFSET(EditorLine, SelStart, 16);
HOST_RECORD_OFFSET(EditorLine, SelEnd, 20);

HOST_RECORD_SIZE(EditorPosition, 24);
HOST_RECORD_OFFSET(EditorPosition, Column, 4);
HOST_RECORD_OFFSET(EditorPosition, TabPos, 8);
HOST_RECORD_OFFSET(EditorPosition, TopScreenLine, 12);
HOST_RECORD_OFFSET(EditorPosition, LeftPos, 16);
HOST_RECORD_OFFSET(EditorPosition, Overtype, 20);

HOST_RECORD_SIZE(ViewerState, 96);
HOST_RECORD_OFFSET(ViewerState, FileName, 8);
HOST_RECORD_OFFSET(ViewerState, TableNum, 48);
HOST_RECORD_OFFSET(ViewerState, AnsiMode, 52);
HOST_RECORD_OFFSET(ViewerState, Unicode, 56);
HOST_RECORD_OFFSET(ViewerState, Hex, 68);

// 264 bytes before ModuleNumber, then 27 fields of 4 bytes: 264 + 108 = 372. When a service is
// given a name in place of a reserved slot, add its offset here as well.
HOST_RECORD_SIZE(HostInfoRecord, 372);
HOST_RECORD_OFFSET(HostInfoRecord, ModuleNumber, 264);
HOST_RECORD_OFFSET(HostInfoRecord, RootKey, 268);
HOST_RECORD_OFFSET(HostInfoRecord, ShowMenu, 272);
HOST_RECORD_OFFSET(HostInfoRecord, RunDialog, 276);
HOST_RECORD_OFFSET(HostInfoRecord, ShowMessageBox, 280);
HOST_RECORD_OFFSET(HostInfoRecord, LangString, 284);
HOST_RECORD_OFFSET(HostInfoRecord, PanelCommand, 288);
HOST_RECORD_OFFSET(HostInfoRecord, SaveScreenArea, 292);
HOST_RECORD_OFFSET(HostInfoRecord, RestoreScreenArea, 296);
HOST_RECORD_OFFSET(HostInfoRecord, OpenViewer, 312);
HOST_RECORD_OFFSET(HostInfoRecord, CodeTableQuery, 324);
HOST_RECORD_OFFSET(HostInfoRecord, ScreenText, 328);
HOST_RECORD_OFFSET(HostInfoRecord, EditorCommand, 332);
HOST_RECORD_OFFSET(HostInfoRecord, AdvancedCommand, 344);
HOST_RECORD_OFFSET(HostInfoRecord, RunDialogEx, 352);
HOST_RECORD_OFFSET(HostInfoRecord, DialogSendMessage, 356);
HOST_RECORD_OFFSET(HostInfoRecord, DialogDefaultHandler, 360);
HOST_RECORD_OFFSET(HostInfoRecord, ViewerCommand, 368);
