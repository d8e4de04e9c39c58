// The command line in both styles: the toolkit's, where arguments that are none of ours reach the
// window, and Windows', where Explorer's "/?" and a dropped file's path have their meaning and
// anything else is refused. Real files and folders in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/headless_update.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

TEST(CommandLine, WindowsStyleOpensTheWindowForADroppedPathAndRefusesOtherStrangers) {
    const test::TempDir dir;
    const std::string file = dir.file("notes.txt");
    test::writeFileBytes(file, "x");
    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    const std::string missing = dir.file("missing.txt");
    const struct {
        const char* name;
        std::vector<Text> arguments;
        HeadlessCommand command;
    } cases[] = {
        {"no argument", {}, HeadlessCommand::Window},
        {"a dropped file", {file}, HeadlessCommand::Window},
        {"a dropped folder", {folder}, HeadlessCommand::Window},
        {"cmd's question for help", {"/?"}, HeadlessCommand::Help},
        {"our own options as ever", {"--update"}, HeadlessCommand::Update},
        {"--help", {"--help"}, HeadlessCommand::Help},
        {"--version", {"--version"}, HeadlessCommand::Version},
        {"forced", {"--force", "--update"}, HeadlessCommand::ForceUpdate},
        {"a path that names nothing", {missing}, HeadlessCommand::UsageError},
        {"two dropped files", {file, file}, HeadlessCommand::UsageError},
        {"a file beside our option", {"--update", file}, HeadlessCommand::UsageError},
        {"/? with more", {"/?", file}, HeadlessCommand::UsageError},
        {"an unknown option", {"--bogus"}, HeadlessCommand::UsageError},
        {"a toolkit's option, which no toolkit here takes",
         {"-platform", "offscreen"},
         HeadlessCommand::UsageError},
        {"a word", {"update"}, HeadlessCommand::UsageError},
        {"an empty argument", {""}, HeadlessCommand::UsageError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseHeadlessArguments(c.arguments, ArgumentStyle::Windows), c.command);
    }
}

// The toolkit's style is the one without a second argument: "/?" and paths are the toolkit's.
TEST(CommandLine, TheToolkitStyleLeavesSlashQuestionAndPathsToTheWindow) {
    const test::TempDir dir;
    const std::string file = dir.file("notes.txt");
    test::writeFileBytes(file, "x");
    for (const std::vector<Text>& arguments :
         {std::vector<Text>{"/?"}, std::vector<Text>{file}, std::vector<Text>{file, file}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(parseHeadlessArguments(arguments), HeadlessCommand::Window);
        EXPECT_EQ(parseHeadlessArguments(arguments, ArgumentStyle::Toolkit),
                  HeadlessCommand::Window);
    }
}

}  // namespace
}  // namespace quorvel
