// The main window's close on the offscreen platform when the save fails, or the file changed since
// the window read it: a user is asked (to retry or to close without saving; to overwrite the file
// or keep it); a close that no one can be asked about records why, for standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/message_box.h"
#include "ui/account_file_messages.h"
#include "ui/linux/main_window_fixture.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

enum class Closer { User, Unattended };

struct CloseCase {
    const char* name;
    Closer closer;
    // What the user does at each save-failed box: brings the folder back first, or not, and
    // answers.
    struct Step {
        bool folderBack;
        MessageAnswer answer;
    };
    std::vector<Step> steps;
    bool signalWhileAsking = false;  // the session ends while the first box asks
    bool saved;
};

void PrintTo(const CloseCase& closeCase, std::ostream* out) {
    *out << closeCase.name;
}

class FailedSaveTest : public MainWindowFixture, public testing::WithParamInterface<CloseCase> {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        unsavedAtClose.clear();
    }
    void TearDown() override {
        installMessageBoxHandler(previous_);
        unsavedAtClose.clear();
        MainWindowFixture::TearDown();
    }
    MessageBoxHandler previous_;
};

TEST_P(FailedSaveTest, SavesOrTellsWhyNothingWasSaved) {
    const CloseCase& closeCase = GetParam();
    const std::string rows = "u|p|a.example.org|\r\n";
    writeFileBytes(accountFile(), rows);
    window_->runCreatedEvent();
    ASSERT_EQ(window_->accountList()->rowCount(), 1);
    window_->accountList()->insertRow("neu");
    // The folder goes away while the window is open: no save can succeed until it is back. The
    // file went with it, which the close first asks about; the user wants the list saved.
    fs::remove_all(dir_.path());

    std::vector<MessageBoxRequest> boxes;
    std::vector<MessageBoxRequest> changedFileQuestions;
    previous_ = installMessageBoxHandler([&](const MessageBoxRequest& box) {
        if (box.title == kChangedFileTitle) {
            changedFileQuestions.push_back(box);
            return MessageAnswer::Yes;
        }
        boxes.push_back(box);
        if (boxes.size() > closeCase.steps.size()) {
            return MessageAnswer::Close;  // a question too many: the verdict below shows it
        }
        const CloseCase::Step& step = closeCase.steps[boxes.size() - 1];
        if (step.folderBack) {
            fs::create_directory(dir_.path());
        }
        if (closeCase.signalWhileAsking && boxes.size() == 1) {
            window_->closeUnattended();
        }
        return step.answer;
    });
    if (closeCase.closer == Closer::User) {
        window_->close();
    } else {
        window_->closeUnattended();
    }
    ASSERT_TRUE(waitUntilWindowGone());

    EXPECT_EQ(changedFileQuestions.size(), closeCase.closer == Closer::User ? 1u : 0u);
    ASSERT_EQ(boxes.size(), closeCase.steps.size());
    for (const MessageBoxRequest& box : boxes) {
        EXPECT_EQ(box.buttons, MessageButtons::RetryOrClose);
        EXPECT_EQ(box.title, kSaveFailedTitle);
        EXPECT_NE(box.text.find(accountFile()), Text::npos) << box.text;
    }
    const bool askedUnattended =
        closeCase.closer == Closer::Unattended || closeCase.signalWhileAsking;
    if (closeCase.saved) {
        EXPECT_EQ(readFileBytes(accountFile()), rows + "neu|||\r\n");
        EXPECT_EQ(unsavedAtClose, "");
    } else {
        EXPECT_FALSE(fs::exists(accountFile()));
        // Only a close that no one could answer leaves its reason for standard error.
        EXPECT_EQ(unsavedAtClose.empty(), !askedUnattended) << unsavedAtClose;
        if (askedUnattended) {
            EXPECT_NE(unsavedAtClose.find(accountFile()), Text::npos) << unsavedAtClose;
        }
    }
}

using Step = CloseCase::Step;
INSTANTIATE_TEST_SUITE_P(
    Closes, FailedSaveTest,
    testing::Values(
        CloseCase{"UserRetriesOnceTheFolderIsBack",
                  Closer::User,
                  {{false, MessageAnswer::Retry}, {true, MessageAnswer::Retry}},
                  false,
                  true},
        CloseCase{
            "UserClosesWithoutSaving", Closer::User, {{false, MessageAnswer::Close}}, false, false},
        CloseCase{"UnattendedAsksNoOne", Closer::Unattended, {}, false, false},
        CloseCase{"SessionEndsWhileTheUserIsAsked",
                  Closer::User,
                  {{false, MessageAnswer::Close}},
                  true,
                  false}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

struct ChangedCase {
    const char* name;
    Closer closer;
    MessageAnswer answer;  // to the question about the changed file
    bool overwritten;
};

void PrintTo(const ChangedCase& changedCase, std::ostream* out) {
    *out << changedCase.name;
}

class ChangedFileTest : public MainWindowFixture, public testing::WithParamInterface<ChangedCase> {
  protected:
    void TearDown() override {
        installMessageBoxHandler(previous_);
        unsavedAtClose.clear();
        MainWindowFixture::TearDown();
    }
    MessageBoxHandler previous_;
};

TEST_P(ChangedFileTest, AFileEditedByHandIsOverwrittenOnlyWhenTheUserSaysSo) {
    const ChangedCase& changedCase = GetParam();
    writeFileBytes(accountFile(), "u|p|a.example.org|\r\n");
    window_->runCreatedEvent();
    window_->accountList()->insertRow("neu");
    const std::string byHand = "u|p|a.example.org|\r\nhand|ph|h.example.org|\r\n";
    writeFileBytes(accountFile(), byHand);

    std::vector<MessageBoxRequest> boxes;
    previous_ = installMessageBoxHandler([&](const MessageBoxRequest& box) {
        boxes.push_back(box);
        return changedCase.answer;
    });
    if (changedCase.closer == Closer::User) {
        window_->close();
    } else {
        window_->closeUnattended();
    }
    ASSERT_TRUE(waitUntilWindowGone());

    if (changedCase.closer == Closer::User) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, changedFileQuestion(accountFile()));
        EXPECT_EQ(boxes[0].title, kChangedFileTitle);
        EXPECT_EQ(boxes[0].buttons, MessageButtons::YesNo);
        EXPECT_TRUE(unsavedAtClose.empty()) << unsavedAtClose;
    } else {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(unsavedAtClose, changedFileLine(accountFile()));
    }
    EXPECT_EQ(readFileBytes(accountFile()),
              changedCase.overwritten ? "u|p|a.example.org|\r\nneu|||\r\n" : byHand);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, ChangedFileTest,
    testing::Values(ChangedCase{"UserKeepsTheFile", Closer::User, MessageAnswer::No, false},
                    ChangedCase{"UserOverwritesIt", Closer::User, MessageAnswer::Yes, true},
                    ChangedCase{"UnattendedKeepsIt", Closer::Unattended, MessageAnswer::Yes,
                                false}),
    [](const testing::TestParamInfo<ChangedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
