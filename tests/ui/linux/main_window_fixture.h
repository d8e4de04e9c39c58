// The real main window on the offscreen platform, for the tests of its looks, keys, popup menu and
// close: a window on an account file in a folder of the test's own, offline.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "accounts/account_file.h"
#include "support/cells.h"
#include "support/hang_limit.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window.h"

namespace quorvel {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

using test::kLimitMs;

// A pixel's colour without its alpha.
inline QRgb rgbAt(const QImage& image, QPoint point) {
    return image.pixel(point) & 0xFFFFFF;
}

inline QString qs(const char16_t* text) {
    return QString::fromUtf16(text);
}

class MainWindowFixture : public testing::Test {
  protected:
    void SetUp() override {
        window_ = new MainWindow(accountFile(), test::refusedEndpoints(offline_));
        guard_ = window_;
    }
    // The window deletes itself once closed; one still open is deleted here.
    void TearDown() override { delete guard_.data(); }

    Text accountFile() const { return dir_.file(kAccountFileName); }
    bool accountFileExists() const { return std::filesystem::exists(accountFile()); }

    template <typename Widget = QWidget>
    Widget* control(const char16_t* name) const {
        return window_->findChild<Widget*>(qs(name));
    }
    QTableView* listView() const { return control<QTableView>(u"超级列表框1"); }

    // Shown as the program shows it, and active so that keys reach it.
    void showActive() {
        window_->showCentred();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    void giveFocus(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }, kLimitMs));
    }

    bool waitUntilWindowGone() {
        return QTest::qWaitFor([&] { return guard_.isNull(); }, kLimitMs);
    }

    void addRows(const std::vector<test::Cells>& rows) {
        AccountList& list = *window_->accountList();
        for (const auto& cells : rows) {
            list.insertRow(cells[0]);
            for (int column = 1; column < kAccountColumnCount; ++column) {
                list.setCell(list.rowCount() - 1, column, cells[static_cast<std::size_t>(column)]);
            }
        }
    }

    TempDir dir_;
    test::RefusedPort offline_;  // the created event's address lookup reaches no network
    MainWindow* window_ = nullptr;
    QPointer<MainWindow> guard_;
};

}  // namespace quorvel
