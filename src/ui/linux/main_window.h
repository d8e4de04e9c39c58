// The main window on Qt: the account list, the entry group, the two buttons and the list's popup.
#pragma once

#include <QLineEdit>
#include <QTableView>
#include <QWidget>

#include <map>
#include <memory>

#include "platform/linux/account_table_model.h"
#include "platform/linux/list_view_account_list.h"
#include "ui/main_window_core.h"
#include "ui/window_layout.h"

namespace quorvel {

class MainWindow final : public QWidget, public MainWindowCore {
    Q_OBJECT
  public:
    // Creates the window and its controls, invisible. The account file defaults to peizhi.ini
    // beside the executable, the endpoints to the provider's.
    explicit MainWindow(Text accountFile = {}, DdnsEndpoints endpoints = {});
    ~MainWindow() override;

    // Shows the window centred, as the foreground window.
    void showCentred();

    Text entryText(EntryBox box) override;

    // Closes the window where no one can be asked (the session ends, a signal came): a save that
    // fails is not retried but recorded for standard error. During a close that is asking the
    // user, the question ends unanswered and the close goes on as this one.
    void closeUnattended();

    QWidget* control(ControlId id) const { return controls_.at(id); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void createControls();
    QWidget* createControl(const ControlDefinition& definition, QWidget* parent);
    QTableView* createAccountView(QWidget* parent);
    void openPopupMenu(const QPoint& at);
    // The popup for the row under the pointer: the row is selected first; empty space leaves
    // none selected.
    void openPopupAtPointer(const QMouseEvent& press);
    // The popup from the keyboard (the Menu key, Shift+F10), at the selected row.
    void openPopupAtSelectedRow();
    void centreOnScreen();
    void fitOuterSizeToFrame();

    AccountTableModel* model_;
    std::map<ControlId, QWidget*> controls_;
    QTableView* accountView_ = nullptr;
    CloseCause closeCause_ = CloseCause::ByUser;
    bool closing_ = false;
};

}  // namespace quorvel
