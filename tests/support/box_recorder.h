// Records the message boxes that the program asks for while it lives, instead of showing them, and
// answers each question with the next of `answers` (the safe answer once they run out).
#pragma once

#include <vector>

#include "platform/message_box.h"

namespace quorvel::test {

class BoxRecorder {
  public:
    BoxRecorder()
        : previous_(installMessageBoxHandler([this](const MessageBoxRequest& request) {
              boxes.push_back(request);
              if (answers.empty()) {
                  return unansweredAnswer(request.buttons);
              }
              const MessageAnswer answer = answers.front();
              answers.erase(answers.begin());
              return answer;
          })) {}
    ~BoxRecorder() { installMessageBoxHandler(previous_); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<MessageBoxRequest> boxes;
    std::vector<MessageAnswer> answers;

  private:
    MessageBoxHandler previous_;
};

}  // namespace quorvel::test
