// Routes message boxes to the handler that the front end (or a test) installed.
#include "platform/message_box.h"

#include <utility>

namespace quorvel {

namespace {

// The one handler for the whole process, created empty on first call; askMessageBox reads it and
// installMessageBoxHandler swaps it.
MessageBoxHandler& currentHandler() {
    static MessageBoxHandler handler;
    return handler;
}

// Whether the answer is one of the box's own buttons, so a handler that replies Yes to an Ok box
// is overruled and askMessageBox gives unansweredAnswer instead.
bool offers(MessageButtons buttons, MessageAnswer answer) {
    switch (buttons) {
        case MessageButtons::YesNo:
            return answer == MessageAnswer::Yes || answer == MessageAnswer::No;
        case MessageButtons::RetryOrClose:
            return answer == MessageAnswer::Retry || answer == MessageAnswer::Close;
        case MessageButtons::Ok:
            break;
    }
    return answer == MessageAnswer::Ok;
}

}  // namespace

MessageAnswer unansweredAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNo:
            return MessageAnswer::No;
        case MessageButtons::RetryOrClose:
            return MessageAnswer::Close;
        case MessageButtons::Ok:
            break;
    }
    return MessageAnswer::Ok;
}

MessageAnswer askMessageBox(const Text& text, const Text& title, MessageIcon icon,
                            MessageButtons buttons) {
    const MessageBoxHandler& handler = currentHandler();
    // With no handler installed nobody is asked: a YesNo box yields No and a RetryOrClose box
    // yields Close.
    if (!handler) {
        return unansweredAnswer(buttons);
    }
    // An empty title is replaced by kDefaultMessageTitle before the handler sees the request.
    const MessageAnswer answer = handler(
        MessageBoxRequest{text, title.empty() ? Text(kDefaultMessageTitle) : title, icon, buttons});
    return offers(buttons, answer) ? answer : unansweredAnswer(buttons);
}

void showMessageBox(const Text& text, const Text& title, MessageIcon icon) {
    askMessageBox(text, title, icon, MessageButtons::Ok);
}

bool askYesNo(const Text& text, const Text& title) {
    return askMessageBox(text, title, MessageIcon::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

MessageBoxHandler installMessageBoxHandler(MessageBoxHandler handler) {
    // std::exchange hands back the previous handler, so a test can put it back when done;
    // installing an empty function makes every later box give its unanswered answer.
    return std::exchange(currentHandler(), std::move(handler));
}

}  // namespace quorvel
