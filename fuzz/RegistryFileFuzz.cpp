// The registry's file reader with any file: the layer either reads it or
// sets it aside as damaged, and in both cases a change can be saved and
// read back, with no key left open.
//
// Input: the whole registry file.
#include <filesystem>
#include <fstream>

#include "FuzzInput.h"
#include "FuzzScratch.h"
#include "PlatformControl.h"

namespace {

const char ProbeValue[] = "probe";
const char ProbeKey[] = "Software\\Fuzz";

void ReadSome(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    BYTE buffer[64];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    RegQueryValueExA(key, "", nullptr, &type, buffer, &size);
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = FuzzScratch() / "registry.txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FUZZ_CHECK(PlatformSetRegistryFile(file.c_str()));

    ReadSome(HKEY_CURRENT_USER, "Software");
    ReadSome(HKEY_LOCAL_MACHINE, "");

    // A change is saved whatever the file held, and reads back.
    HKEY key = nullptr;
    const LSTATUS created =
        RegCreateKeyExA(HKEY_CURRENT_USER, ProbeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (created == ERROR_SUCCESS) {
        const DWORD number = static_cast<DWORD>(size);
        const LSTATUS set = RegSetValueExA(key, ProbeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                           sizeof number);
        RegCloseKey(key);
        if (set == ERROR_SUCCESS) {
            FUZZ_CHECK(PlatformSetRegistryFile(file.c_str()));
            FUZZ_CHECK(RegOpenKeyExA(HKEY_CURRENT_USER, ProbeKey, 0, KEY_READ, &key) == ERROR_SUCCESS);
            DWORD back = 0;
            DWORD backSize = sizeof back;
            FUZZ_CHECK(RegQueryValueExA(key, ProbeValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&back),
                                        &backSize) == ERROR_SUCCESS);
            FUZZ_CHECK(back == number);
            RegCloseKey(key);
        }
    }
    FUZZ_CHECK(PlatformOpenRegistryKeys() == 0);

    // What this input left (damaged copies set aside, the saved file) goes.
    for (const auto& entry : std::filesystem::directory_iterator(FuzzScratch()))
        if (entry.path().filename() != "registry.txt.lock")
            std::filesystem::remove(entry.path());
    return 0;
}
