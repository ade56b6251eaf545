#pragma once
// Recording fakes of the desktop: every call is kept, in order, so that tests
// can check what the user would have seen and in which sequence.
#include <chrono>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace vask::test {

// One journal shared by the fakes, for checks of the order across them.
using Journal = std::vector<std::string>;

class FakeApplication : public Application {
public:
    explicit FakeApplication(Journal* journal = nullptr) : journal_(journal) {}

    void ProcessMessages() override {
        ++processMessagesCalls;
        Note("ProcessMessages");
    }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        Note("ShowMessage " + text);
    }
    void ShowException(const std::string& message) override {
        exceptions.push_back(message);
        Note("ShowException " + message);
    }

    std::vector<std::string> messages;    // plain message boxes, in order
    std::vector<std::string> exceptions;  // default error reports, in order
    int processMessagesCalls = 0;

private:
    void Note(const std::string& entry) {
        if (journal_) journal_->push_back(entry);
    }
    Journal* journal_;
};

struct Balloon {
    std::string title;
    std::string text;
    BalloonKind kind;
    int seconds;
};

struct Wait {
    std::chrono::milliseconds delay;
    std::string tip;
    std::string line;
};

class FakeFormHost : public FormHost {
public:
    explicit FakeFormHost(Journal* journal = nullptr) : journal_(journal) {}

    void SetTimer1Enabled(bool enabled) override {
        timer1Enabled = enabled;
        Note(enabled ? "Timer1 on" : "Timer1 off");
    }
    void SetTimer2Enabled(bool enabled) override {
        timer2Enabled = enabled;
        Note(enabled ? "Timer2 on" : "Timer2 off");
    }
    void HideApplicationWindow() override {
        ++hideApplicationWindowCalls;
        Note("HideApplicationWindow");
    }
    void HideMainForm() override {
        ++hideMainFormCalls;
        Note("HideMainForm");
    }
    void ShowTrayBalloon(const std::string& title, const std::string& text, BalloonKind kind,
                         int seconds) override {
        balloons.push_back({title, text, kind, seconds});
        Note("ShowTrayBalloon " + text);
    }
    void Close() override {
        ++closeCalls;
        Note("Close");
    }
    void StartWaiting(std::chrono::milliseconds delay, const std::string& tip, const std::string& line) override {
        waiting = true;
        waits.push_back({delay, tip, line});
        Note("StartWaiting " + line);
    }
    void StopWaiting() override {
        waiting = false;
        Note("StopWaiting");
    }
    // Tooltips are kept apart from the journal: they change between any
    // two requests.
    void SetTrayTip(const std::string& tip) override { tips.push_back(tip); }

    bool timer1Enabled = false;
    bool timer2Enabled = false;
    int hideApplicationWindowCalls = 0;
    int hideMainFormCalls = 0;
    int closeCalls = 0;
    std::vector<Balloon> balloons;
    // Whether the run waits (between StartWaiting and StopWaiting), and
    // every wait it started, in order.
    bool waiting = false;
    std::vector<Wait> waits;
    std::vector<std::string> tips;  // every tooltip set, in order

private:
    void Note(const std::string& entry) {
        if (journal_) journal_->push_back(entry);
    }
    Journal* journal_;
};

}  // namespace vask::test
