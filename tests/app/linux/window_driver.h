// Driving the real program's boxes, popup and account entry as a user does: what a box says (copied
// with Ctrl+C, as a user copies a box's text), answering it with a key, the boxes that the start-up
// shows before the window, the popup and its place, and the program run as an ordinary user.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/linux/process_harness.h"

namespace quorvel::test {

constexpr Point kListRow{100, 30};  // inside the account list, on its first row

struct SeenBox {
    std::string window;
    std::string title;
    std::string text;  // as the box copies it: its title, text and buttons
};

// A window's position on the screen, from xdotool's "Position: X,Y".
struct Place {
    int x = -1;
    int y = -1;
};

class DrivenWindowTest : public QuorvelWindowTest {
  protected:
    // The program runs as the ordinary user nobody, for whom folder and file permissions hold.
    // Only root may start it so and hand files to that user.
    static bool mayRunAsNobody() { return ::geteuid() == 0; }
    void runAsNobody() {
        installation_.launcher = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    static void giveToNobody(const std::string& path) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    }
    // An account file that its owner, the program's user, may write but not read. Root reads
    // every file, so under root the program runs as nobody and the folder and file are its.
    void writeUnreadableFile(const std::string& bytes) {
        writeFileBytes(installation_.accountFile(), bytes);
        if (mayRunAsNobody()) {
            runAsNobody();
            ASSERT_NO_FATAL_FAILURE(giveToNobody(installation_.dir().path()));
            ASSERT_NO_FATAL_FAILURE(giveToNobody(installation_.accountFile()));
        }
        ::chmod(installation_.accountFile().c_str(), 0200);
    }
    // The file's bytes, read by the test once the program has ended.
    std::string unreadableFileBytes() {
        ::chmod(installation_.accountFile().c_str(), 0600);
        return accountFileBytes();
    }

    // The visible windows other than the main one: boxes and popups.
    std::vector<std::string> otherWindows() {
        Session& s = session();
        const auto found = s.xdotool({"search", "--onlyvisible", "--class", "."});
        std::vector<std::string> windows;
        std::istringstream lines(found.value_or(""));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line != s.window()) {
                windows.push_back(line);
            }
        }
        return windows;
    }
    // The popup menu once it shows; empty when none shows within the bound.
    std::string popup() {
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> windows = otherWindows();
            if (!windows.empty()) {
                return windows.front();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    Place placeOf(const std::string& window) {
        const auto geometry = session().xdotool({"getwindowgeometry", window});
        Place place;
        const std::size_t at = geometry ? geometry->find("Position: ") : std::string::npos;
        if (at != std::string::npos) {
            std::sscanf(geometry->c_str() + at, "Position: %d,%d", &place.x, &place.y);
        }
        return place;
    }
    // Waits until the window is no longer shown.
    bool gone(const std::string& window) {
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto shown = session().xdotool({"search", "--onlyvisible", "--class", "."});
            if (!shown || ("\n" + *shown).find("\n" + window + "\n") == std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // What the box says: Ctrl+C copies its title, text and buttons, which the clipboard then
    // holds; the box takes the key in its own time, so the clipboard is read until it holds them.
    std::string boxText(const std::string& box, const std::string& title) {
        Session& s = session();
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!s.xdotool({"windowfocus", "--sync", box}) || !s.key("ctrl+c")) {
                return {};
            }
            const auto copied = s.tool({"xclip", "-selection", "clipboard", "-o"});
            if (copied && copied->find("\n" + title + "\n") != std::string::npos) {
                return *copied;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
    // The box whose title matches (an extended regular expression), read and answered with the
    // keys; its window is gone when this returns.
    SeenBox answerBox(const std::string& title, const std::string& keys) {
        Session& s = session();
        SeenBox seen;
        seen.window = s.visibleWindow(title);
        if (seen.window.empty()) {
            ADD_FAILURE() << "no box " << title << "\n" << s.report();
            return seen;
        }
        seen.title = s.xdotool({"getwindowname", seen.window}).value_or("");
        seen.title = seen.title.substr(0, seen.title.find('\n'));
        seen.text = boxText(seen.window, seen.title);
        EXPECT_TRUE(s.xdotool({"windowfocus", "--sync", seen.window}) && s.key(keys)) << s.report();
        EXPECT_TRUE(gone(seen.window)) << s.report();
        return seen;
    }
    // Starts the program, reads each box that the start-up shows before the window and closes it
    // with Enter, then gives the window the keyboard focus.
    std::vector<SeenBox> startThroughBoxes(const std::vector<std::string>& proxyEnvironment = {},
                                           bool withWindowManager = false) {
        std::vector<SeenBox> boxes;
        start(proxyEnvironment, withWindowManager);
        if (HasFatalFailure()) {
            return boxes;
        }
        Session& s = session();
        for (int shown = 0; shown < 5; ++shown) {
            const std::string window = s.visibleWindow(".");
            const auto name = window.empty() ? std::nullopt : s.xdotool({"getwindowname", window});
            if (!name) {
                ADD_FAILURE() << "no window\n" << s.report();
                return boxes;
            }
            if (name->starts_with("Quorvel")) {
                break;
            }
            boxes.push_back(answerBox("^" + name->substr(0, name->find('\n')) + "$", "Return"));
        }
        EXPECT_FALSE(s.focusMainWindow().empty()) << s.report();
        return boxes;
    }

    // Chooses the popup's item (1: "删除", 2: "清空") with the keyboard.
    void choosePopupItem(int item) {
        Session& s = session();
        ASSERT_FALSE(popup().empty()) << s.report();
        for (int i = 0; i < item; ++i) {
            ASSERT_TRUE(s.key("Down")) << s.report();
        }
        ASSERT_TRUE(s.key("Return")) << s.report();
    }
    void rightClick(Point point) {
        Session& s = session();
        ASSERT_TRUE(s.xdotool({"mousemove", "--window", s.window(), std::to_string(point.x),
                               std::to_string(point.y), "click", "3"}))
            << s.report();
    }
    // Chooses "清空" in the list's popup menu.
    void chooseClear() {
        ASSERT_NO_FATAL_FAILURE(rightClick(kListRow));
        ASSERT_NO_FATAL_FAILURE(choosePopupItem(2));
    }
    // Types an account into the entry boxes, over what they held, and clicks "添加".
    void addAccount(const std::string& user, const std::string& password,
                    const std::string& domain) {
        Session& s = session();
        ASSERT_TRUE(s.click(kUserNameBox) && s.key("ctrl+a") && s.type(user)) << s.report();
        ASSERT_TRUE(s.click(kPasswordBox) && s.key("ctrl+a") && s.type(password)) << s.report();
        ASSERT_TRUE(s.click(kDomainBox) && s.key("ctrl+a") && s.type(domain)) << s.report();
        ASSERT_TRUE(s.click(kAddButton)) << s.report();
    }
    void closeWithEsc() {
        Session& s = session();
        ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", s.window()}) && s.key("Escape"))
            << s.report();
        expectNormalEnd();
    }
};

}  // namespace quorvel::test
