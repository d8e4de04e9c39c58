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

// In the Windows style, one argument naming an existing file or folder opens the window and "/?"
// alone asks for help. A missing path, two paths, a path beside one of our options, "/?" with
// more, an unknown or toolkit option, a plain word or an empty argument is a usage error.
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
    // SCOPED_TRACE adds the case name to every failure reported inside the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseCommandLine(c.arguments, ArgumentStyle::Windows).command, c.command);
    }
}

// The toolkit's style is the one without a second argument: "/?" and paths are the toolkit's.
TEST(CommandLine, TheToolkitStyleLeavesSlashQuestionAndPathsToTheWindow) {
    // Called with no style, parseCommandLine must agree with the toolkit style, and in it "/?",
    // one path or two paths all open the window.
    const test::TempDir dir;
    const std::string file = dir.file("notes.txt");
    test::writeFileBytes(file, "x");
    for (const std::vector<Text>& arguments :
         {std::vector<Text>{"/?"}, std::vector<Text>{file}, std::vector<Text>{file, file}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(parseCommandLine(arguments).command, HeadlessCommand::Window);
        EXPECT_EQ(parseCommandLine(arguments, ArgumentStyle::Toolkit).command,
                  HeadlessCommand::Window);
    }
}

// Our own options in either style: one command with its modifiers and operands; anything else is
// refused, and the refusal names the argument it refused: an option as typed, a word by its place.
TEST(CommandLine, OwnOptionsGiveOneCommandAndARefusalNamesItsArgument) {
    // intervalMinutes defaults to 5, so rows without --interval check that the parser reports 5
    // when none is given. -v, --verbose and --force stand before or after the command, and --force
    // turns Update into ForceUpdate. --add takes two or three operands, --remove one or two, and
    // --interval a whole number from 1 to 10080 with leading zeros allowed ("007" gives 7).
    const struct {
        std::vector<Text> arguments;
        HeadlessCommand command;
        bool verbose;
        std::vector<Text> operands;
        int intervalMinutes = 5;
    } accepted[] = {
        {{"--update", "-v"}, HeadlessCommand::Update, true, {}},
        {{"--verbose", "--force", "--update"}, HeadlessCommand::ForceUpdate, true, {}},
        {{"--update"}, HeadlessCommand::Update, false, {}},
        {{"-V"}, HeadlessCommand::Version, false, {}},
        {{"-h"}, HeadlessCommand::Help, false, {}},
        {{"--status"}, HeadlessCommand::Status, false, {}},
        {{"--list"}, HeadlessCommand::List, false, {}},
        {{"--add", "a.3322.org", "alice"}, HeadlessCommand::Add, false, {"a.3322.org", "alice"}},
        {{"--add", "a.3322.org", "alice", "1.2.3.4"},
         HeadlessCommand::Add,
         false,
         {"a.3322.org", "alice", "1.2.3.4"}},
        {{"--remove", "a.3322.org"}, HeadlessCommand::Remove, false, {"a.3322.org"}},
        {{"--remove", "a.3322.org", "alice"},
         HeadlessCommand::Remove,
         false,
         {"a.3322.org", "alice"}},
        {{"--watch"}, HeadlessCommand::Watch, false, {}, 5},
        {{"--watch", "-v", "--interval", "1"}, HeadlessCommand::Watch, true, {}, 1},
        {{"--interval", "30", "--watch"}, HeadlessCommand::Watch, false, {}, 30},
        {{"--verbose", "--watch", "--interval", "10080"}, HeadlessCommand::Watch, true, {}, 10080},
        {{"--watch", "--interval", "007"}, HeadlessCommand::Watch, false, {}, 7},
    };
    // Each accepted line must give the same command, modifiers, operands and interval in both
    // styles, with an empty problem text.
    for (const ArgumentStyle style : {ArgumentStyle::Toolkit, ArgumentStyle::Windows}) {
        for (const auto& c : accepted) {
            SCOPED_TRACE(testing::PrintToString(c.arguments));
            const CommandLine line = parseCommandLine(c.arguments, style);
            EXPECT_EQ(line.command, c.command);
            EXPECT_EQ(line.verbose, c.verbose);
            EXPECT_EQ(line.operands, c.operands);
            EXPECT_EQ(line.intervalMinutes, c.intervalMinutes);
            EXPECT_TRUE(line.problem.empty()) << line.problem;
        }
    }
    // named is the text the problem must contain: an option as typed, or the argument's place such
    // as "第 2 个", with "(空的)" added for an empty one. Refused are a second command, -v or --force
    // alone or beside --list or --status, an operand count out of range, a word before the option
    // and "--". So is an --interval that is missing, outside 1 to 10080, not a whole number,
    // repeated or given without --watch.
    const struct {
        std::vector<Text> arguments;
        const char* named;
    } refused[] = {
        {{"--bogus"}, "--bogus"},
        {{"--update", "extra"}, "第 2 个"},
        {{"--update", "mi\x81\x7Cma"}, "第 2 个"},
        {{"--update", "-x"}, "-x"},
        {{"-v"}, "-v"},
        {{"--force"}, "--force"},
        {{"--status", "--force"}, "--force"},
        {{"--list", "-v"}, "-v"},
        {{"--help", "--version"}, "--version"},
        {{"--update", "--update"}, "--update"},
        {{"--update", "-v", "--verbose"}, "--verbose"},
        {{"--add", "a.3322.org"}, "--add"},
        {{"--add", "a.3322.org", "alice", "1.2.3.4", "extra"}, "第 5 个"},
        {{"--add", "a.3322.org", "alice", "1.2.3.4", "extra", "-v"}, "-v"},
        {{"--remove"}, "--remove"},
        {{"--list", "a.3322.org"}, "第 2 个"},
        {{"a.3322.org", "--add", "alice"}, "第 1 个"},
        {{"--update", ""}, "第 2 个 (空的)"},
        {{"--", "--update"}, "--"},
        {{"--watch", "--force"}, "--force"},
        {{"--watch", "--update"}, "--update"},
        {{"--watch", "extra"}, "第 2 个"},
        {{"--watch", "--interval"}, "--interval"},
        {{"--watch", "--interval", "0"}, "--interval"},
        {{"--watch", "--interval", "-5"}, "--interval"},
        {{"--watch", "--interval", "1.5"}, "--interval"},
        {{"--watch", "--interval", "10081"}, "--interval"},
        {{"--watch", "--interval", "99999999999"}, "--interval"},
        {{"--watch", "--interval", "5", "--interval", "6"}, "--interval"},
        {{"--update", "--interval", "5"}, "--interval"},
        {{"--interval", "5"}, "--interval"},
        {{"--status", "-v"}, "-v"},
    };
    // Refusals are checked in the default style only.
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.command, HeadlessCommand::UsageError);
        EXPECT_NE(line.problem.find(c.named), Text::npos) << line.problem;
        // A word that is no option is named by its place only: it may be a password.
        for (const Text& argument : c.arguments) {
            // Empty arguments are skipped because find("") matches at position 0 in any text, and
            // options are skipped because the problem names them as typed.
            if (!argument.starts_with("-") && !argument.empty()) {
                EXPECT_EQ(line.problem.find(argument), Text::npos) << line.problem;
            }
        }
    }
}

}  // namespace
}  // namespace quorvel
