#pragma once
// The application object on Qt without a display: the message queue, and
// reports on standard error in place of modal boxes.
#include "platform/desktop.h"

namespace vask {

class HeadlessApplication : public Application {
public:
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowException(const std::string& message) override;
};

}  // namespace vask
