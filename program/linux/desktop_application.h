#pragma once
// The application object on a desktop: the Qt message queue and modal boxes.
#include "platform/desktop.h"

namespace vask {

class DesktopApplication : public Application {
public:
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowException(const std::string& message) override;
};

}  // namespace vask
