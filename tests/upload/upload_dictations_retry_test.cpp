// The run that waits to try its batch again, through TForm1 as the job runs
// it, on a clock of the test's own: the schedule from the first failure, the
// quiet attempts after it, the balloon of success, the 12-hour limit, one
// waiting run per server, and the ends that need no next attempt.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "loopback_upload_server.h"
#include "upload_dictations_fixture.h"

namespace vask::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const char kGaveUp[] =
    "vask ha dejado de intentar el envio: 1 dictado sigue en el equipo y se envia con el proximo enlace o el proximo "
    "inicio de sesion";

class RetryRun : public UploadDictations {
protected:
    // A form whose waits pass only when the test says so.
    std::unique_ptr<TForm1> Form(FormHost& host) {
        auto form = NewForm(app_, host);
        form->SetClock([this] { return now_; });
        return form;
    }
    // The wait's time passes and RetryTimer ticks.
    void Attempt(TForm1& form) {
        ASSERT_FALSE(host_.waits.empty());
        now_ += host_.waits.back().delay;
        form.RetryTimerTimer();
    }

    RetrySchedule::Clock::time_point now_{};
};

TEST_F(RetryRun, TriesAgainOnTheScheduleQuietlyAndEndsAfterTheBalloonOfSuccess) {
    MakeFolder();
    WriteFileBytes(folder_ / "rec01.mp3", "dictation");
    server_->Control(1, "reply 1 Disco lleno");
    server_->Control(2, "reply 1 Disco lleno");
    const auto form = Form(host_);

    form->UploadDictations(server_->ServerBase(), "reader7");

    // The first failure as before, with when the run tries again.
    EXPECT_EQ(app_.messages, std::vector<std::string>{"1 Disco lleno" + retryNotice_});
    ASSERT_EQ(host_.balloons.size(), 1u);
    EXPECT_EQ(host_.balloons[0].text, "Ha fallado el envio del archivo rec01.mp3");
    ASSERT_TRUE(host_.waiting);
    ASSERT_EQ(host_.waits.size(), 1u);
    EXPECT_EQ(host_.waits[0].delay, seconds(30));
    EXPECT_EQ(host_.waits[0].line, "1 recording, next attempt in 30 s");
    EXPECT_EQ(host_.waits[0].tip.rfind("vask: 1 dictado espera para enviarse; proximo intento a las ", 0), 0u)
        << host_.waits[0].tip;
    EXPECT_FALSE(host_.timer2Enabled);
    EXPECT_EQ(host_.closeCalls, 0);

    // Refused again: no message, no balloon, a longer wait.
    Attempt(*form);
    EXPECT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(host_.balloons.size(), 1u);
    ASSERT_EQ(host_.waits.size(), 2u);
    EXPECT_EQ(host_.waits[1].delay, seconds(60));
    EXPECT_TRUE(host_.waiting);

    // Accepted: the Part's balloon, and the run ends 3000 ms later.
    Attempt(*form);
    EXPECT_EQ(server_->Recording("reader7", "rec01.mp3"), "dictation");
    EXPECT_FALSE(fs::exists(folder_ / "rec01.mp3"));
    ASSERT_EQ(host_.balloons.size(), 2u);
    EXPECT_EQ(host_.balloons[1].text, "El dictado ha sido guardado...");
    EXPECT_EQ(host_.balloons[1].kind, BalloonKind::Info);
    EXPECT_FALSE(host_.waiting);
    EXPECT_TRUE(host_.timer2Enabled);
    EXPECT_EQ(host_.closeCalls, 0);
    EXPECT_EQ(app_.messages.size(), 1u);
    // While it sent, the tooltip said how far it was; after, it says nothing.
    ASSERT_FALSE(host_.tips.empty());
    EXPECT_EQ(host_.tips.back(), "");
    EXPECT_NE(std::find(host_.tips.begin(), host_.tips.end(), "vask: enviando el dictado 1 de 1 (0 %)"),
              host_.tips.end());
}

TEST_F(RetryRun, GivesUpTwelveHoursAfterTheFirstFailureAndKeepsTheRecording) {
    MakeFolder();
    WriteFileBytes(folder_ / "rec01.mp3", "dictation");
    LoopbackUploadServer refusing([](int, const std::string&) { return Answer{Fault::None, HttpReply("1 No")}; });
    const auto form = Form(host_);

    form->UploadDictations(refusing.ServerBase(), "reader7");
    while (host_.waiting && host_.waits.size() < 100) Attempt(*form);

    // 30 s, 1, 2, 4, 8 and 15 min, then every 15 min, the last attempt
    // before 12 hours had passed.
    EXPECT_EQ(host_.waits.size(), 51u);
    EXPECT_EQ(refusing.RequestCount(), 52);
    EXPECT_FALSE(host_.waiting);
    EXPECT_TRUE(host_.timer2Enabled);
    EXPECT_EQ(host_.closeCalls, 0);
    EXPECT_EQ(app_.messages.size(), 1u);
    // The first failure's balloon, and once, as the run gives up, what stays.
    ASSERT_EQ(host_.balloons.size(), 2u);
    EXPECT_EQ(host_.balloons[1].text, kGaveUp);
    EXPECT_EQ(host_.balloons[1].kind, BalloonKind::Error);
    EXPECT_EQ(ReadFileBytes(folder_ / "rec01.mp3"), "dictation");
}

// A later attempt that leaves nothing waiting can cure ends the run by
// itself: a balloon says once what stays and that the next link or logon
// sends it; the run ends 3000 ms later.
TEST_F(RetryRun, ALaterAttemptThatEndsTheWaitSaysWhatStays) {
    MakeFolder();
    WriteFileBytes(folder_ / "rec01.mp3", "dictation");
    WriteFileBytes(folder_ / "rec02.mp3", "more");
    bool moved = false;
    LoopbackUploadServer server([&](int, const std::string&) {
        if (!moved) return Answer{Fault::CloseWithoutReply};
        return Answer{Fault::None, "HTTP/1.1 301 Moved\r\nLocation: /elsewhere.php\r\nContent-Length: 0\r\n\r\n"};
    });
    const auto form = Form(host_);
    form->UploadDictations(server.ServerBase(), "reader7");
    ASSERT_TRUE(host_.waiting);

    moved = true;  // a redirect the client refuses: waiting cures it no more
    Attempt(*form);

    EXPECT_FALSE(host_.waiting);
    ASSERT_EQ(host_.balloons.size(), 2u);
    EXPECT_EQ(host_.balloons[1].text, "vask ha dejado de intentar el envio: 2 dictados siguen en el equipo y se envia "
                                      "con el proximo enlace o el proximo inicio de sesion");
    EXPECT_TRUE(host_.timer2Enabled);
    EXPECT_EQ(host_.closeCalls, 0);
    EXPECT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(ReadFileBytes(folder_ / "rec01.mp3"), "dictation");
}

// A second failed run for the server leaves its recordings to the one that
// waits and ends as before; the waiting one then sends them.
TEST_F(RetryRun, OneRunWaitsPerServer) {
    MakeFolder();
    WriteFileBytes(folder_ / "rec01.mp3", "first");
    server_->Control(1, "reply 1 Disco lleno");
    server_->Control(2, "reply 1 Disco lleno");
    const auto waiting = Form(host_);
    waiting->UploadDictations(server_->ServerBase(), "reader7");
    ASSERT_TRUE(host_.waiting);

    WriteFileBytes(folder_ / "rec02.mp3", "second");
    FakeApplication secondApp;
    FakeFormHost secondHost;
    const auto second = NewForm(secondApp, secondHost);
    second->UploadDictations(server_->ServerBase(), "reader7");
    EXPECT_EQ(secondApp.messages, std::vector<std::string>{"1 Disco lleno"});
    EXPECT_FALSE(secondHost.waiting);
    EXPECT_TRUE(secondHost.waits.empty());
    ASSERT_EQ(secondHost.balloons.size(), 1u);
    EXPECT_EQ(secondHost.balloons[0].kind, BalloonKind::Error);

    Attempt(*waiting);
    EXPECT_EQ(server_->Recording("reader7", "rec01.mp3"), "first");
    EXPECT_EQ(server_->Recording("reader7", "rec02.mp3"), "second");
    EXPECT_FALSE(host_.waiting);
}

// Each of these ends a waiting run at once, with nothing sent and nothing
// lost: the session's end, "Salir", and nothing left to send (another run
// sent it).
TEST_F(RetryRun, EndsAtOnceWithoutANextAttempt) {
    const struct {
        const char* what;
        std::function<void(TForm1&, const fs::path& recording)> end;
        bool recordingStays;
    } cases[] = {
        {"the session ends", [](TForm1& form, const fs::path&) { form.SessionEnd(); }, true},
        {"Salir", [](TForm1& form, const fs::path&) { form.MenuQuitClick(); }, true},
        {"another run sent it",
         [](TForm1& form, const fs::path& recording) {
             fs::remove(recording);
             form.MenuSendNowClick();
         },
         false},
    };
    for (const auto& c : cases) {
        MakeFolder();
        const fs::path recording = folder_ / "rec01.mp3";
        WriteFileBytes(recording, "dictation");
        LoopbackUploadServer down([](int, const std::string&) { return Answer{Fault::CloseWithoutReply}; });
        FakeFormHost host;
        {
            auto form = NewForm(app_, host);
            form->UploadDictations(down.ServerBase(), "reader7");
            ASSERT_TRUE(host.waiting) << c.what;
            const int requests = down.RequestCount();

            c.end(*form, recording);

            EXPECT_FALSE(host.waiting) << c.what;
            EXPECT_EQ(host.closeCalls, 1) << c.what;
            EXPECT_EQ(host.balloons.size(), 1u) << c.what;  // the first failure's
            EXPECT_EQ(down.RequestCount(), requests) << c.what;
            EXPECT_EQ(fs::exists(recording), c.recordingStays) << c.what;
        }
        fs::remove_all(folder_);
    }
}

// "Enviar ahora" makes the next attempt at once; a session that ends while
// the job runs lets it finish and then ends instead of waiting.
TEST_F(RetryRun, SendNowTriesAtOnceAndASessionEndingDuringTheJobStopsTheWait) {
    MakeFolder();
    WriteFileBytes(folder_ / "rec01.mp3", "dictation");
    server_->Control(1, "reply 1 Disco lleno");
    const auto form = Form(host_);
    form->UploadDictations(server_->ServerBase(), "reader7");
    ASSERT_TRUE(host_.waiting);
    form->MenuSendNowClick();
    EXPECT_EQ(server_->Recording("reader7", "rec01.mp3"), "dictation");
    EXPECT_FALSE(host_.waiting);

    WriteFileBytes(folder_ / "rec02.mp3", "later");
    server_->Control(4, "reply 1 Disco lleno");  // rec02's first chunk
    FakeFormHost ending;
    const auto job = NewForm(app_, ending);
    job->SessionEnd();
    job->UploadDictations(server_->ServerBase(), "reader7");
    EXPECT_FALSE(ending.waiting);
    EXPECT_TRUE(ending.waits.empty());
    EXPECT_EQ(ReadFileBytes(folder_ / "rec02.mp3"), "later");
}

// What waiting cannot cure keeps no run up: a redirect that the client
// refuses (a POST's body would be dropped) fails as before, without the
// sentence and without a wait.
TEST_F(RetryRun, ARefusedRedirectIsNotWaitedFor) {
    MakeFolder();
    WriteFileBytes(folder_ / "rec01.mp3", "dictation");
    LoopbackUploadServer moved([](int, const std::string&) {
        return Answer{Fault::None, "HTTP/1.1 301 Moved\r\nLocation: /elsewhere.php\r\nContent-Length: 0\r\n\r\n"};
    });
    const auto form = Form(host_);

    form->UploadDictations(moved.ServerBase(), "reader7");

    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.messages[0].find(retryNotice_), std::string::npos) << app_.messages[0];
    EXPECT_FALSE(host_.waiting);
    EXPECT_TRUE(host_.waits.empty());
    ASSERT_EQ(host_.balloons.size(), 1u);
    EXPECT_EQ(host_.balloons[0].kind, BalloonKind::Error);
    EXPECT_EQ(ReadFileBytes(folder_ / "rec01.mp3"), "dictation");
}

}  // namespace
}  // namespace vask::test
