// The message boxes of the Qt front end.
#include "ui/linux/qt_message_boxes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include <utility>
#include <vector>

#include "platform/linux/gbk.h"

namespace quorvel {

namespace {

QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            break;
    }
    return QMessageBox::Information;
}

struct Choice {
    const char* caption;
    QMessageBox::ButtonRole role;
    MessageAnswer answer;
};

// The buttons in the order they show; the first one is the safe answer.
std::vector<Choice> choicesOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNo:
            return {{kNoButton, QMessageBox::NoRole, MessageAnswer::No},
                    {kYesButton, QMessageBox::YesRole, MessageAnswer::Yes}};
        case MessageButtons::RetryOrClose:
            return {{kRetryButton, QMessageBox::AcceptRole, MessageAnswer::Retry},
                    {kCloseButton, QMessageBox::DestructiveRole, MessageAnswer::Close}};
        case MessageButtons::Ok:
            break;
    }
    return {};
}

// Ctrl+C copies the box as a Windows box does: its title, text and buttons between dashed lines,
// so that a user can paste what the program said into a mail or a search.
void copyOnCtrlC(QMessageBox& box) {
    auto* copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box, [&box] {
        const QString rule = QStringLiteral("---------------------------\n");
        QString buttons;
        for (QAbstractButton* button : box.buttons()) {
            buttons += button->text() + QStringLiteral("   ");
        }
        QGuiApplication::clipboard()->setText(rule + box.windowTitle() + QLatin1Char('\n') + rule +
                                              box.text() + QLatin1Char('\n') + rule + buttons +
                                              QLatin1Char('\n') + rule);
    });
}

}  // namespace

MessageAnswer showQtMessageBox(const MessageBoxRequest& request) {
    QString text = textToQString(request.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(iconOf(request.icon), textToQString(request.title), text,
                    QMessageBox::NoButton);
    box.setWindowModality(Qt::ApplicationModal);
    copyOnCtrlC(box);
    const std::vector<Choice> choices = choicesOf(request.buttons);
    if (choices.empty()) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    }
    std::vector<std::pair<QAbstractButton*, MessageAnswer>> buttons;
    for (const Choice& choice : choices) {
        buttons.emplace_back(box.addButton(textToQString(choice.caption), choice.role),
                             choice.answer);
    }
    // The safe answer is the default, so that a hurried Enter loses nothing, and the answer of Esc
    // and the close box.
    auto* safe = static_cast<QPushButton*>(buttons.front().first);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) {
            return answer;
        }
    }
    return unansweredAnswer(request.buttons);
}

void installQtMessageBoxes() {
    installMessageBoxHandler(showQtMessageBox);
}

}  // namespace quorvel
