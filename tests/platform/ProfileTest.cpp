// GetProfileStringA: the "device" entry of "windows" answered from the
// spooler's default printer, the default text for everything else, and
// the Windows buffer rules (at most size - 1 characters and the count
// copied; lists of names end with two NULs).
#include <gtest/gtest.h>

#include <string>

#include "SpoolerTestSupport.h"

namespace {

// Both tests add a printer to the fixture's spooler, name it as the default and then run a table
// of GetProfileStringA calls. Each row checks the returned count, the bytes in the buffer and that
// nothing from the given size onwards was written. The class adds nothing of its own to
// PrivateSpooler.
class Profile : public PrivateSpooler
{
};

TEST_F(Profile, TheDeviceEntryNamesTheDefaultPrinter)
{
    // The expected entry joins the printer's name, "winspool" and the port, so the port must be
    // set here for the text to end in "LPT1".
    PRINTER_INFO_2A printer = PrinterRecord("Laser 4");
    printer.pPortName = Writable("LPT1");
    ASSERT_TRUE(PlatformSpoolerAddPrinters(&printer, 1));

    struct Case
    {
        const char* Name;
        bool HasDefault;
        const char* Section;
        const char* Key;
        const char* DefaultText;
        DWORD Size;
        DWORD Result;
        const char* Text;
    };
    // "Laser 4,winspool,LPT1" has 7 + 1 + 8 + 1 + 4 = 21 characters. A size of 22 holds it with
    // its NUL, while 21 leaves room for 20 characters and returns 20.
    const Case cases[] = {
        {"the entry", true, "windows", "device", "", 2048, 21, "Laser 4,winspool,LPT1"},
        {"names in another case", true, "WINDOWS", "Device", "", 2048, 21, "Laser 4,winspool,LPT1"},
        {"exactly enough", true, "windows", "device", "", 22, 21, "Laser 4,winspool,LPT1"},
        {"one short", true, "windows", "device", "", 21, 20, "Laser 4,winspool,LPT"},
        {"room for the NUL only", true, "windows", "device", "", 1, 0, ""},
        {"no default printer", false, "windows", "device", "none", 2048, 4, "none"},
        {"no default printer, no default text", false, "windows", "device", nullptr, 2048, 0, ""},
        {"another key", true, "windows", "spooler", "yes", 2048, 3, "yes"},
        {"another section", true, "devices", "device", "x", 2048, 1, "x"},
        {"trailing blanks of the default go", true, "ports", "LPT1", "value  ", 2048, 5, "value"},
        {"a long default cut short", true, "ports", "COM1", "abcdefgh", 4, 3, "abc"},
    };
    for (const Case& test : cases) {
        // Set anew for each row, because some rows need a spooler without a default printer.
        ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter(test.HasDefault ? "Laser 4" : nullptr));
        PoisonedBuffer buffer(test.Size);
        DWORD result = GetProfileStringA(test.Section, test.Key, test.DefaultText, buffer.Data(), test.Size);
        EXPECT_EQ(result, test.Result) << test.Name;
        EXPECT_EQ(buffer.Text(), test.Text) << test.Name;
        EXPECT_TRUE(buffer.UntouchedFrom(test.Size)) << test.Name;
    }

    // With size 0 there is no room even for a NUL, so the single byte must keep its value.
    char untouched = 'u';
    EXPECT_EQ(GetProfileStringA("windows", "device", "", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'u');
}

TEST_F(Profile, WithoutAKeyTheSectionsKeysComeAsAList)
{
    AddPrinters({"Laser"});
    ASSERT_TRUE(PlatformSpoolerSetDefaultPrinter("Laser"));
    struct Case
    {
        const char* Name;
        const char* Section;
        DWORD Size;
        DWORD Result;
        std::string Bytes;   // up to and including the final NUL
    };
    // The count leaves out the last NUL: "device" with its own NUL gives 7. When the list is cut,
    // two NULs must still fit, so size 5 keeps 3 characters.
    const Case cases[] = {
        {"keys of windows", "windows", 100, 7, std::string("device\0\0", 8)},
        {"sections", nullptr, 100, 8, std::string("windows\0\0", 9)},
        {"keys cut short", "windows", 5, 3, std::string("dev\0\0", 5)},
        {"keys of a missing section", "nothing", 100, 0, std::string("\0", 1)},
    };
    for (const Case& test : cases) {
        PoisonedBuffer buffer(test.Size);
        DWORD result = GetProfileStringA(test.Section, nullptr, "default", buffer.Data(), test.Size);
        EXPECT_EQ(result, test.Result) << test.Name;
        // Compared by length, since the list has NULs inside.
        EXPECT_EQ(std::string(buffer.Data(), test.Bytes.size()), test.Bytes) << test.Name;
        EXPECT_TRUE(buffer.UntouchedFrom(test.Size)) << test.Name;
    }
}

} // namespace
