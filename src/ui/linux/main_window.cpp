// Builds the main window from the layout table and binds its events to the event map.
#include "ui/linux/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "platform/linux/gbk.h"
#include "ui/linux/focus_ring.h"
#include "ui/linux/single_line_box.h"
#include "ui/linux/status_column_fit.h"
#include "ui/linux/window_icon.h"

namespace quorvel {

namespace {

// The frame that Windows draws around a fixed-size window with a caption: used for the client
// size until the window manager tells the real one.
constexpr int kAssumedFrameWidth = 2 * 3;
constexpr int kAssumedFrameHeight = 2 * 3 + 23;

QColor colour(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

void setColours(QWidget* widget, QPalette::ColorRole backgroundRole, std::uint32_t background,
                QPalette::ColorRole textRole, std::uint32_t text) {
    QPalette palette = widget->palette();
    palette.setColor(backgroundRole, colour(background));
    palette.setColor(textRole, colour(text));
    widget->setPalette(palette);
}

// The platform's own palette for the widget, with every colour set, so that none of the colours
// given to the widget's parents reaches it.
void keepPlatformColours(QWidget* widget) {
    const QPalette platform = QApplication::palette(widget);
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (role == QPalette::NoRole) {
                continue;
            }
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            palette.setBrush(g, r, platform.brush(g, r));
        }
    }
    widget->setPalette(palette);
}

// The selection is not drawn while the widget does not have the keyboard focus.
void hideInactiveSelection(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::Text));
    widget->setPalette(palette);
}

}  // namespace

MainWindow::MainWindow(Text accountFile, DdnsEndpoints endpoints)
    : MainWindowCore(std::move(accountFile), std::move(endpoints)),
      model_(new AccountTableModel(this)) {
    setObjectName(textToQString(kWindowName));
    setWindowTitle(textToQString(kWindowCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(programIcon());
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setAutoFillBackground(true);
    // Only the background: the labels take the yellow text themselves, so that it reaches no
    // other control.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour(kWindowBackground));
    setPalette(palette);
    setFixedSize(kWindowOuterWidth - kAssumedFrameWidth, kWindowOuterHeight - kAssumedFrameHeight);
    createControls();
    new FocusRing(this);
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    detachList();
}

void MainWindow::createControls() {
    for (const ControlDefinition& definition : kControls) {
        QWidget* parent = definition.inGroup ? controls_.at(ControlId::EntryGroup) : this;
        QWidget* widget = createControl(definition, parent);
        widget->setObjectName(textToQString(definition.name));
        widget->setGeometry(definition.rect.left, definition.rect.top, definition.rect.width,
                            definition.rect.height);
        controls_[definition.id] = widget;
    }
    holdList(std::make_shared<ListViewAccountList>(accountView_, model_));
}

QWidget* MainWindow::createControl(const ControlDefinition& definition, QWidget* parent) {
    const QString text = textToQString(definition.text);
    switch (definition.kind) {
        case ControlKind::ReportList:
            return createAccountView(parent);
        case ControlKind::GroupBox:
            return new QGroupBox(parent);
        case ControlKind::Label: {
            auto* label = new QLabel(text, parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // The style may tint a group box's inside; a label shows the window's own colour.
            label->setAutoFillBackground(true);
            setColours(label, QPalette::Window, kWindowBackground, QPalette::WindowText,
                       kLabelText);
            return label;
        }
        case ControlKind::EntryBox: {
            auto* box = new SingleLineBox(parent);
            setColours(box, QPalette::Base, 0xFFFFFF, QPalette::Text, 0x000000);
            hideInactiveSelection(box);
            if (definition.id == ControlId::IpBox) {
                box->setMaxLength(kIpBoxMaxLength);
            }
            return box;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);  // Enter presses no button
            button->setDefault(false);
            if (definition.id == ControlId::AddButton) {
                connect(button, &QPushButton::clicked, this, [this] { onAddClicked(*this); });
            } else {
                connect(button, &QPushButton::clicked, this, [this] { onUpdateClicked(*this); });
            }
            return button;
        }
    }
    return new QWidget(parent);
}

QTableView* MainWindow::createAccountView(QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setModel(model_);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // Tab moves the focus on to the next control, never from cell to cell.
    view->setTabKeyNavigation(false);
    view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->hide();
    // Fixed row heights keep a list of many thousand rows fast to fill and to paint.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < kAccountColumnCount; ++column) {
        header->resizeSection(column, kAccountColumns[static_cast<std::size_t>(column)].width);
    }
    keepStatusColumnFitting(view);
    setColours(view, QPalette::Base, kListBackground, QPalette::Text, kListText);
    hideInactiveSelection(view);
    keepPlatformColours(view->horizontalScrollBar());
    keepPlatformColours(view->verticalScrollBar());
    // The application-wide filter already sees the viewport's mouse presses and the list's keys;
    // a filter of its own would see each a second time.
    accountView_ = view;
    return view;
}

Text MainWindow::entryText(EntryBox box) {
    const Text text = qStringToText(static_cast<QLineEdit*>(controls_.at(controlOf(box)))->text());
    // As every text of the program, and as a Windows box's text, it ends at its first zero byte.
    return text.substr(0, text.find('\0'));
}

// The frame's top-left corner; before the frame is known, the window's own.
void MainWindow::centreOnScreen() {
    const QRect screen = this->screen()->geometry();
    move(screen.left() + centredLeft(screen.width()), screen.top() + centredTop(screen.height()));
}

void MainWindow::showCentred() {
    centreOnScreen();
    show();
    // A platform that knows the frame as soon as the window is shown sends no later move.
    fitOuterSizeToFrame();
    raise();
    activateWindow();
    controls_.at(ControlId::UserNameBox)->setFocus();
}

namespace {

bool isPopupKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (widget != nullptr && widget->window() == this && key->key() == Qt::Key_Escape &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            close();
            return true;
        }
        if (accountView_ != nullptr && watched == accountView_ && isPopupKey(*key)) {
            openPopupAtSelectedRow();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && accountView_ != nullptr &&
               watched == accountView_->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            openPopupAtPointer(*mouse);
            // The list has done with the press: passed on after the menu, it would select the
            // row that a deletion moved under the pointer.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::openPopupAtPointer(const QMouseEvent& press) {
    accountView_->setFocus(Qt::MouseFocusReason);
    const QModelIndex hit = accountView_->indexAt(press.position().toPoint());
    QItemSelectionModel* selection = accountView_->selectionModel();
    if (hit.isValid()) {
        selection->setCurrentIndex(hit,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->clearSelection();
        selection->clearCurrentIndex();
    }
    openPopupMenu(press.globalPosition().toPoint());
}

void MainWindow::openPopupAtSelectedRow() {
    const QModelIndexList rows = accountView_->selectionModel()->selectedRows();
    QPoint at(0, 0);
    if (!rows.isEmpty()) {
        accountView_->scrollTo(rows.first());
        const QRect cell = accountView_->visualRect(rows.first());
        at = QPoint(cell.left() + cell.height() / 2, cell.center().y());
    }
    openPopupMenu(accountView_->viewport()->mapToGlobal(at));
}

void MainWindow::openPopupMenu(const QPoint& at) {
    QMenu menu(textToQString(kPopupMenuTitle), this);
    menu.setObjectName(textToQString(kPopupMenuName));
    for (const PopupItemDefinition& item : kPopupItems) {
        menu.addAction(textToQString(item.text))->setData(static_cast<int>(item.item));
    }
    const QAction* chosen = menu.exec(at + QPoint(kPopupOffset, kPopupOffset));
    if (chosen != nullptr) {
        runPopupItem(static_cast<PopupItem>(chosen->data().toInt()));
    }
}

void MainWindow::closeUnattended() {
    closeCause_ = CloseCause::Unattended;
    if (!closing_) {
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every control still exists here, so the file receives every row.
    closing_ = true;
    const CloseCause cause = closeCause_;
    const bool saved = onMainWindowWillBeDestroyed(*this, cause);
    // A signal while the user was being asked about a failed save: the question went unanswered,
    // and one last try tells standard error why the accounts are lost.
    if (!saved && cause == CloseCause::ByUser && closeCause_ == CloseCause::Unattended) {
        onMainWindowWillBeDestroyed(*this, CloseCause::Unattended);
    }
    detachList();
    event->accept();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitOuterSizeToFrame();
}

// Once the window manager has framed the window, the client area is sized so that the frame's
// outer size is the window's, and the frame is centred again.
void MainWindow::fitOuterSizeToFrame() {
    const QSize frame = frameGeometry().size() - geometry().size();
    if ((frame.width() <= 0 && frame.height() <= 0) || !isVisible()) {
        return;
    }
    const QSize client(kWindowOuterWidth - frame.width(), kWindowOuterHeight - frame.height());
    if (client == size()) {
        return;
    }
    setFixedSize(client);
    centreOnScreen();
}

}  // namespace quorvel
