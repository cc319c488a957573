// The five dialog templates, their expansion into host items and the way a
// template dialog is shown, against the recording host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogItems.h"
#include "DialogTemplates.h"
#include "Exceptions.h"
#include "LanguageMessages.h"
#include "PlatformControl.h"
#include "RecordingHost.h"
#include "TemplateDialog.h"

namespace {

using recording::ExpectedItem;
using recording::g_state;

class DialogTemplatesTest : public testing::Test
{
protected:
    void SetUp() override { recording::Install(); }
    void TearDown() override
    {
        PlatformFailHeapAllocation(0);
        recording::Uninstall();
    }
};

// One template row as its dialog's description gives it. Message is the
// language file's number, written out as the file has it, so that a row
// naming the wrong message shows here.
struct Row
{
    int32_t Kind, Left, Top, Right;
    uint32_t Flags;
    int32_t Message;
};

constexpr int32_t T = DialogText, B = DialogDoubleBox, E = DialogEdit, N = DialogFixedEdit, P = DialogButton,
                  C = DialogCheckBox, L = DialogComboBox;

std::string Label(int32_t message)
{
    return message == 0 ? std::string() : "msg " + std::to_string(message);
}

// The items an expansion must give: labels from the language file, the
// frame closed at frameBottom, one focused item and one default button.
std::vector<ExpectedItem> Expanded(const std::vector<Row>& rows, int32_t frameBottom, int32_t focused,
                                   int32_t isDefault)
{
    std::vector<ExpectedItem> items;
    for (const Row& row : rows)
        items.push_back({row.Kind, row.Left, row.Top, row.Right, 0, 0, 0, row.Flags, 0, Label(row.Message)});
    items[0].Bottom = frameBottom;
    items[static_cast<size_t>(focused)].Focused = 1;
    items[static_cast<size_t>(isDefault)].IsDefault = -1;
    return items;
}

std::vector<Row> PrintOptionsRows(int32_t modeMessage)
{
    return {
        {B, 3, 1, 70, 0, 16},         {T, 5, 2, 0, 0, 0},           {T, 5, 3, 0, 0, 0},
        {T, 5, 4, 0, 0x10200, 0},     {N, 5, 5, 7, 0, 0},           {T, 9, 5, 0, 0, 141},
        {N, 27, 5, 29, 0, 0},         {T, 31, 5, 0, 0, 140},        {N, 49, 5, 51, 0, 0},
        {T, 53, 5, 0, 0, 142},        {C, 5, 6, 0, 0, 71},          {C, 5, 7, 0, 0, 72},
        {P, 9, 8, 0, 0, 73},          {T, 30, 8, 0, 0, 0},          {P, 9, 9, 0, 0, 74},
        {T, 30, 9, 0, 0, 0},          {T, 5, 10, 0, 0x10200, 0},    {C, 5, 11, 0, 0, modeMessage},
        {C, 5, 12, 0, 0, 147},        {T, 5, 13, 0, 0x10200, 0},    {P, 0, 14, 0, 0x4000, 5},
        {P, 0, 14, 0, 0x4000, 2},
    };
}

const std::vector<Row> PrinterDefaultsRows = {
    {B, 3, 1, 70, 0, 68},      {T, 5, 2, 0, 0, 0},        {T, 5, 3, 0, 0x10200, 0}, {N, 5, 4, 7, 0, 0},
    {T, 9, 4, 0, 0, 141},      {N, 27, 4, 29, 0, 0},      {T, 31, 4, 0, 0, 140},    {N, 49, 4, 51, 0, 0},
    {T, 53, 4, 0, 0, 142},     {C, 5, 5, 0, 0, 71},       {C, 5, 6, 0, 0, 72},      {P, 9, 7, 0, 0, 73},
    {T, 30, 7, 0, 0, 0},       {P, 9, 8, 0, 0, 74},       {T, 30, 8, 0, 0, 0},      {T, 5, 9, 0, 0x10200, 0},
    {C, 5, 10, 0, 0, 105},     {E, 9, 11, 68, 0, 0},      {C, 5, 12, 0, 0, 106},    {E, 9, 13, 68, 0, 0},
    {T, 5, 14, 0, 0x10200, 0}, {P, 0, 15, 0, 0x4000, 6},  {P, 0, 15, 0, 0x4000, 2},
};

const std::vector<Row> InterfaceSettingsRows = {
    {B, 3, 1, 70, 0, 67},     {C, 5, 2, 0, 0, 75},      {N, 7, 3, 7, 0, 0},       {T, 9, 3, 0, 0, 76},
    {T, 5, 4, 0, 0x10200, 0}, {N, 5, 5, 7, 0, 0},       {T, 9, 5, 0, 0, 77},      {C, 5, 6, 0, 0, 78},
    {C, 5, 7, 0, 0, 81},      {C, 5, 8, 0, 0, 145},     {T, 5, 9, 0, 0x10200, 0}, {P, 0, 10, 0, 0x4000, 6},
    {P, 0, 10, 0, 0x4000, 2},
};

const std::vector<Row> AddPrinterRows = {
    {B, 3, 1, 70, 0, 87},          {T, 5, 2, 0, 0, 88},           {E, 23, 2, 68, 0, 0},
    {T, 5, 3, 0, 0, 89},           {E, 23, 3, 68, 0, 0},          {T, 5, 4, 0, 0x10200, 0},
    {T, 5, 5, 0, 0, 90},           {E, 23, 5, 63, 0x240000, 0},   {P, 66, 5, 68, 0x8000, 0},
    {T, 5, 6, 0, 0, 91},           {L, 23, 6, 63, 0x100000, 0},   {T, 5, 7, 0, 0, 92},
    {L, 23, 7, 63, 0x100000, 0},   {T, 5, 8, 0, 0x10200, 0},      {P, 0, 9, 0, 0x4000, 93},
    {P, 0, 9, 0, 0x4000, 2},
};

struct TemplateCase
{
    const char* Name;
    const DialogTemplateItem* Template;
    int32_t Count;
    int32_t FocusRequest, DefaultRequest;   // as the dialog's owner asks
    std::vector<Row> Rows;
    int32_t FrameBottom, Focused, IsDefault;
    int32_t Width, Height;
};

// Every template expands as its owner's dialog needs it and is shown at
// the size its frame gives.
TEST_F(DialogTemplatesTest, EveryTemplateExpandsIntoItsDialog)
{
    const TemplateCase cases[] = {
        {"print files", PrintFilesTemplate.data(), PrintOptionsItemCount, PrintOptionsItem::CharsPerLine, 0,
         PrintOptionsRows(146), 15, PrintOptionsItem::CharsPerLine, PrintOptionsItem::Print, 74, 17},
        {"print text", PrintTextTemplate.data(), PrintOptionsItemCount, PrintOptionsItem::CharsPerLine, 0,
         PrintOptionsRows(79), 15, PrintOptionsItem::CharsPerLine, PrintOptionsItem::Print, 74, 17},
        {"printer defaults", PrinterDefaultsTemplate.data(), PrinterDefaultsItemCount, PrinterDefaultsItem::CharsPerLine,
         0, PrinterDefaultsRows, 16, PrinterDefaultsItem::CharsPerLine, PrinterDefaultsItem::Save, 74, 18},
        {"interface settings", InterfaceSettingsTemplate.data(), InterfaceSettingsItemCount,
         InterfaceSettingsItem::AddToDisksMenu, 0, InterfaceSettingsRows, 11, InterfaceSettingsItem::AddToDisksMenu,
         InterfaceSettingsItem::Save, 74, 13},
        {"add printer", AddPrinterTemplate.data(), AddPrinterItemCount, 0, 0, AddPrinterRows, 10, AddPrinterItem::Name,
         AddPrinterItem::Add, 74, 12},
    };
    for (const TemplateCase& c : cases) {
        for (int32_t i = 0; i < c.Count; ++i)
            EXPECT_EQ(c.Template[i].TemplateId, 0) << c.Name << ", item " << i;

        DialogItems items = ExpandTemplate(c.Template, c.Count, c.FocusRequest, c.DefaultRequest);
        ASSERT_EQ(items.Count(), c.Count) << c.Name;
        EXPECT_EQ(items.Width(), c.Width) << c.Name;
        EXPECT_EQ(items.Height(), c.Height) << c.Name;

        g_state.Dialogs.clear();
        g_state.DialogAnswers.push_back({c.Count - 1});
        EXPECT_EQ(RunTemplateDialog("topic", items), c.Count - 1) << c.Name;
        ASSERT_EQ(g_state.Dialogs.size(), 1u) << c.Name;
        const recording::DialogCall& call = g_state.Dialogs[0];
        EXPECT_EQ(call.Module, recording::ModuleNumber) << c.Name;
        EXPECT_EQ(call.X1, -1) << c.Name;
        EXPECT_EQ(call.Y1, -1) << c.Name;
        EXPECT_EQ(call.X2, c.Width) << c.Name;
        EXPECT_EQ(call.Y2, c.Height) << c.Name;
        EXPECT_EQ(call.HelpTopic, "topic") << c.Name;
        EXPECT_EQ(call.Address, items.Get()) << c.Name;
        recording::ExpectItems(call.Items, Expanded(c.Rows, c.FrameBottom, c.Focused, c.IsDefault), c.Name);
    }
}

TEST_F(DialogTemplatesTest, HelpTopicsAreTheHelpFilesNames)
{
    EXPECT_STREQ(HelpPrint, "prnPrint");
    EXPECT_STREQ(HelpConfig, "mnuConfig");
    EXPECT_STREQ(HelpAdd, "prnAdd");
}

struct MarkCase
{
    int32_t FocusRequest, DefaultRequest;
    int32_t Focused, IsDefault;
};

// 0, an index at the count or beyond, and a negative index all ask for the
// usual places: item 2 and the first of the two bottom buttons.
TEST_F(DialogTemplatesTest, FocusAndDefaultFallBackToTheUsualItems)
{
    const MarkCase cases[] = {
        {0, 0, 2, 11},   {13, 13, 2, 11}, {14, 40, 2, 11}, {-1, -5, 2, 11},
        {1, 12, 1, 12},  {5, 1, 5, 1},    {12, 11, 12, 11},
    };
    for (const MarkCase& c : cases) {
        DialogItems items = ExpandTemplate(InterfaceSettingsTemplate, c.FocusRequest, c.DefaultRequest);
        const std::string what = "focus " + std::to_string(c.FocusRequest) + ", default " +
                                 std::to_string(c.DefaultRequest);
        for (int32_t i = 0; i < items.Count(); ++i) {
            EXPECT_EQ(items[i].Focused, i == c.Focused ? 1 : 0) << what << ", item " << i;
            EXPECT_EQ(items[i].IsDefault, i == c.IsDefault ? -1 : 0) << what << ", item " << i;
        }
    }
}

// The frame closes on the row below the last item, whatever the rows
// before it; every unlabelled item gets message 0's own text.
TEST_F(DialogTemplatesTest, FrameAndBlankLabelsComeFromTheTemplate)
{
    recording::Text(Msg::Blank) = "<blank>";
    const DialogTemplateItem shortDialog[] = {
        {0, DialogDoubleBox, 3, 1, 70, 0, Msg::PrinterDefaultsTitle},
        {0, DialogText, 5, 2, 0, ItemSeparator, Msg::Blank},
        {0, DialogEdit, 5, 20, 40, 0, Msg::Blank},          // lower than the buttons: not looked at
        {0, DialogButton, 0, 14, 0, ItemCentreGroup, Msg::PrintButton},
        {0, DialogButton, 0, 14, 0, ItemCentreGroup, Msg::CancelButton},
    };
    DialogItems items = ExpandTemplate(shortDialog, 0, 0);
    ASSERT_EQ(items.Count(), 5);
    EXPECT_EQ(items[0].Bottom, 15);
    for (int32_t i = 1; i < items.Count(); ++i)
        EXPECT_EQ(items[i].Bottom, 0) << "item " << i;
    EXPECT_EQ(recording::ItemText(items[1]), "<blank>");
    EXPECT_EQ(recording::ItemText(items[2]), "<blank>");
    EXPECT_EQ(recording::ItemText(items[3]), recording::UnsetText(Msg::PrintButton));
    EXPECT_EQ(items[2].Focused, 1);
    EXPECT_EQ(items[3].IsDefault, -1);

    g_state.DialogAnswers.push_back({-1});
    EXPECT_EQ(RunTemplateDialog(HelpConfig, items), -1);
    ASSERT_EQ(g_state.Dialogs.size(), 1u);
    EXPECT_EQ(g_state.Dialogs[0].X2, 74);
    EXPECT_EQ(g_state.Dialogs[0].Y2, 17);
    EXPECT_EQ(g_state.Dialogs[0].HelpTopic, "mnuConfig");
}

// A label longer than a host text field is cut to 511 characters and
// stays terminated.
TEST_F(DialogTemplatesTest, LongLabelsAreCutToTheField)
{
    recording::Text(Msg::PrintingTitle) = std::string(600, 'x');
    DialogItems items = ExpandTemplate(PrintFilesTemplate, 4, 0);
    EXPECT_EQ(recording::ItemText(items[0]), std::string(511, 'x'));
}

// The host's answer is passed on unchanged, cancel included.
TEST_F(DialogTemplatesTest, RunReturnsTheClosingItem)
{
    for (int32_t answer : {-1, 0, 12, 21}) {
        DialogItems items = ExpandTemplate(PrintFilesTemplate, 4, 0);
        g_state.DialogAnswers.push_back({answer});
        EXPECT_EQ(RunTemplateDialog(HelpPrint, items), answer);
    }
    EXPECT_EQ(g_state.Dialogs.size(), 4u);
}

// Without the host's dialog service the dialog counts as cancelled.
TEST_F(DialogTemplatesTest, NoDialogServiceMeansCancelled)
{
    HostInfo.RunDialog = nullptr;
    DialogItems items = ExpandTemplate(PrintFilesTemplate, 4, 0);
    EXPECT_EQ(RunTemplateDialog(HelpPrint, items), -1);
}

// The items belong to one block that moves with its owner and is freed
// once, also when the expansion fails for want of memory.
TEST_F(DialogTemplatesTest, ItemsLiveInOneBlock)
{
    const DWORD before = PlatformHeapLiveBlocks(PrivateHeap());
    {
        DialogItems first = ExpandTemplate(AddPrinterTemplate, 0, 0);
        EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), before + 1);
        DialogItem* const block = first.Get();
        DialogItems second = std::move(first);
        EXPECT_EQ(second.Get(), block);
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_EQ(first.Count(), 0);
        second = ExpandTemplate(InterfaceSettingsTemplate, 0, 0);
        EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), before + 1);
        EXPECT_EQ(second.Count(), InterfaceSettingsItemCount);
    }
    EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), before);

    PlatformFailHeapAllocation(1);
    EXPECT_THROW(ExpandTemplate(PrintFilesTemplate, 4, 0), SystemError);
    EXPECT_EQ(PlatformHeapLiveBlocks(PrivateHeap()), before);
    EXPECT_TRUE(g_state.Dialogs.empty());
}

} // namespace
