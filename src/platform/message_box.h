// The message box seam: every box the program shows goes through showMessageBox, and the front end
// installs the handler that draws it. Tests install their own to see which box was asked for.
#pragma once

#include <functional>

#include "platform/text.h"

namespace quorvel {

enum class MessageIcon { Error, Information, Question, Warning };

// The buttons a box offers. A question is answered only by its buttons: Esc and the close box
// choose the safe answer (No; Retry), never the one that loses something.
enum class MessageButtons {
    Ok,            // kOkButton
    YesNo,         // kYesButton, kNoButton; No is the default
    RetryOrClose,  // kRetryButton, kCloseButton; Retry is the default
};
enum class MessageAnswer { Ok, Yes, No, Retry, Close };

inline constexpr char kYesButton[] = "是(&Y)";
inline constexpr char kNoButton[] = "否(&N)";
inline constexpr char kRetryButton[] = "重试(&R)";
inline constexpr char kCloseButton[] = "不保存, 关闭(&C)";

struct MessageBoxRequest {
    Text text;
    Text title;
    MessageIcon icon;
    MessageButtons buttons = MessageButtons::Ok;
};

inline constexpr char kDefaultMessageTitle[] = "信息：";

// A box with one OK button, no owner, modal for the UI thread; returns when the user closed it.
// An empty title gives the default title. Never call it from a worker thread.
void showMessageBox(const Text& text, const Text& title, MessageIcon icon);

// Shows the box and returns the button that the user chose. Where no one can be asked (no handler
// is installed) or the handler gives an answer the buttons do not offer, the answer is Ok, No or
// Close: nothing is deleted, and a close that cannot ask still ends.
MessageAnswer askMessageBox(const Text& text, const Text& title, MessageIcon icon,
                            MessageButtons buttons);
// The answer of a box that no one answered: Ok, No or Close, so that nothing is deleted and a
// close that cannot ask still ends.
MessageAnswer unansweredAnswer(MessageButtons buttons);
// Whether the user answered a Yes/No question with Yes.
bool askYesNo(const Text& text, const Text& title);

using MessageBoxHandler = std::function<MessageAnswer(const MessageBoxRequest&)>;
// Installs the handler that shows boxes and returns the one it replaces.
MessageBoxHandler installMessageBoxHandler(MessageBoxHandler handler);

}  // namespace quorvel
