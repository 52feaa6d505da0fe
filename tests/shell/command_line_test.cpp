#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Switches are recognised in their place only; whatever else comes first is for the running
// instance's interpreter, a relative file path made absolute against the starting folder.
TEST(CommandLine, SwitchesAreRecognisedBeforeTheRestGoesToTheInterpreter) {
    const struct {
        QStringList arguments;
        bool start;
        bool takesAddress;
        const char* address;
    } cases[] = {
        {{}, false, false, ""},
        {{"/START"}, true, false, "/START"},
        {{"/started"}, false, true, "/started"},
        {{"/L", "/DBG"}, false, false, "/L"},
        {{"/NOWRITE"}, false, false, "/NOWRITE"},
        {{"http://a/f", "/UnInstall"}, false, false, "http://a/f"},
        {{"HTTP://a/f", "text", "http://page/", "more"}, false, true, "HTTP://a/f"},
        {{"bttp://a/f"}, false, true, "/work/dir/bttp:/a/f"},
        {{"command=URL=http://a/f"}, false, true, "command=URL=http://a/f"},
        {{"file.zip.Vantrel"}, false, true, "/work/dir/file.zip.Vantrel"},
    };
    for (const auto& c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments, "/work/dir");
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(line.start, c.start);
        EXPECT_EQ(line.takesAddress(), c.takesAddress);
        EXPECT_EQ(line.address(), c.address);
    }
    const CommandLine line =
        CommandLine::parse({"http://a/f", "text", "http://page/", "more"}, "/work/dir");
    EXPECT_EQ(line.comment(), "text");
    EXPECT_EQ(line.referer(), "http://page/ more");
}

}  // namespace
}  // namespace vantrel
