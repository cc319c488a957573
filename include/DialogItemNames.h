// The items of the plug-in's dialogs by name, in the order of their
// template rows: the index a dialog's caller, the host's scripts and the
// tests use for an item (the item that closed a dialog, the item to check,
// to type into or to press).
//
// Each template row is written beside its name (settings/DialogTemplates.cpp),
// and the build refuses a template whose rows stand out of their names'
// order, so a row inserted into a template renames nothing silently: it
// needs its own name here, and every later item keeps its name.
#pragma once

#include <cstdint>

// Both print options dialogs: before printing files, and before printing
// the editor's text or the viewer's file.
namespace PrintOptionsItem {
enum Index : int32_t
{
    Frame,               // the title
    Subject,             // what is printed
    Printer,             // the printer's name
    TopSeparator,
    CharsPerLine,
    CharsPerLineLabel,
    LinesPerPage,
    LinesPerPageLabel,
    Copies,
    CopiesLabel,
    FormFeed,
    ConvertData,
    SourceTable,         // button: the source table menu
    SourceTableName,
    PrinterTable,        // button: the printer table menu
    PrinterTableName,
    MiddleSeparator,
    ModeFlag,            // files: raw; editor: the block only; viewer: a hex dump
    PrintHeader,
    BottomSeparator,
    Print,
    Cancel,
    Count
};
} // namespace PrintOptionsItem

// One printer's stored print options.
namespace PrinterDefaultsItem {
enum Index : int32_t
{
    Frame,
    Printer,             // the printer's name
    TopSeparator,
    CharsPerLine,
    CharsPerLineLabel,
    LinesPerPage,
    LinesPerPageLabel,
    Copies,
    CopiesLabel,
    FormFeed,
    ConvertData,
    SourceTable,         // button: the source table menu
    SourceTableName,
    PrinterTable,        // button: the printer table menu
    PrinterTableName,
    MiddleSeparator,
    PrintBefore,
    PrintBeforeData,
    PrintAfter,
    PrintAfterData,
    BottomSeparator,
    Save,
    Cancel,
    Count
};
} // namespace PrinterDefaultsItem

// The interface settings.
namespace InterfaceSettingsItem {
enum Index : int32_t
{
    Frame,
    AddToDisksMenu,
    DisksMenuNumber,     // one digit
    DisksMenuNumberLabel,
    TopSeparator,
    ViewMode,
    ViewModeLabel,
    OpenAfterCommandPrint,
    Monitor,
    ShowDialog,
    BottomSeparator,
    Save,
    Cancel,
    Count
};
} // namespace InterfaceSettingsItem

// A new local printer.
namespace AddPrinterItem {
enum Index : int32_t
{
    Frame,
    NameLabel,
    Name,
    CommentLabel,
    Comment,
    TopSeparator,
    PortLabel,
    Port,                // history "QuilletPort"
    ChooseNetworkPort,   // "(?)": a network printer as port
    DriverLabel,
    Driver,
    ProcessorLabel,
    Processor,
    BottomSeparator,
    Add,
    Cancel,
    Count
};
} // namespace AddPrinterItem
