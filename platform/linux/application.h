#pragma once
// The application object on Qt: the message queue and the modal boxes, with a
// desktop to show them on, or without one (reports on standard error).
#include "platform/desktop.h"

namespace vask {

class DesktopApplication : public Application {
public:
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowException(const std::string& message) override;
};

class HeadlessApplication : public Application {
public:
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowException(const std::string& message) override;
};

}  // namespace vask
