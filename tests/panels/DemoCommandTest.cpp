// The command-line host's demo run: the demo printers, then the queue of
// the paused one, as the README's run command shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the command and gives what it printed; exitCode gets its status.
std::string RunCommand(const std::string& command, int& exitCode)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    exitCode = pclose(pipe);
    return output;
}

TEST(DemoCommand, ListsTheDemoPrintersAndThePausedQueue)
{
    int exitCode = -1;
    const std::string output = RunCommand(std::string("'") + QUILLET_HOST_PATH +
                                              "' --demo --open --list --goto 'Draft Printer' --key Enter --list",
                                          exitCode);
    EXPECT_EQ(exitCode, 0) << output;

    // The printer list, then the queue; in each the items in the order shown.
    const char* const expected[] = {
        "== Printers ==", "Draft Printer", "Paused", "Office Laser", "\\\\PRINTSERVER\\Plotter",
        "(key Enter: taken by the plug-in)", "== Draft Printer ==", "Quarterly report.txt",
        "Letter to the editor.txt", "guest", "Inventory.csv", "Paused",
    };
    size_t position = 0;
    for (const char* text : expected) {
        const size_t found = output.find(text, position);
        ASSERT_NE(found, std::string::npos) << "\"" << text << "\" missing after position " << position << " in:\n"
                                            << output;
        position = found + std::string(text).size();
    }
    EXPECT_EQ(output.find("[warning"), std::string::npos) << output;
    EXPECT_EQ(output.find("[host refused]"), std::string::npos) << output;

    // The default printer alone carries the read-only attribute.
    auto attributesOf = [&output](const std::string& name) {
        const size_t start = output.find(" " + name + " ");
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        const size_t last = line.find_last_not_of(' ');
        return line.substr(last) == "R" ? std::string("R") : std::string();
    };
    EXPECT_EQ(attributesOf("Office Laser"), "R") << output;
    EXPECT_EQ(attributesOf("Draft Printer"), "") << output;
}

} // namespace
