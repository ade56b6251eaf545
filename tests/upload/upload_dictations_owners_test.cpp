// The dictation batch sends each recording under the user who recorded it:
// the runs' watches note what their viewers made, and the batch follows
// the records, to each recording's own server alone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "upload/dictation_watch.h"
#include "upload_dictations_fixture.h"

namespace vask::test {
namespace {

// A run notes the recordings of its account's that appear or change while
// its viewer is open; a later run sends them under that run's user, and only
// to that run's server: a recording of another server waits, named. What
// was there before and did not change, and what was renamed since it was
// noted, goes as it always has, under the link's user. A record goes with
// its recording.
TEST_F(UploadDictations, RecordedRecordingsGoUnderTheirOwnerAndToTheirServerAlone) {
    MakeFolder();
    WriteFileBytes(folder_ / "before.mp3", "there before");
    WriteFileBytes(folder_ / "grown.mp3", "there before,");
    {
        DictationWatch first(folder_.string(), "readerA", server_->ServerBase());
        WriteFileBytes(folder_ / "new.mp3", "new");
        first.Step();
        std::ofstream(folder_ / "grown.mp3", std::ios::app) << " and more";
        WriteFileBytes(folder_ / "renamed-from.mp3", "renamed");
        first.Step();
        EXPECT_TRUE(first.Error().empty()) << first.Error();
    }
    fs::rename(folder_ / "renamed-from.mp3", folder_ / "renamed.mp3");
    {
        DictationWatch elsewhere(folder_.string(), "readerC", "http://127.0.0.1:9");
        WriteFileBytes(folder_ / "other.mp3", "for the other server");
        elsewhere.Step();
    }

    Run();

    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_EQ(server_->Recording("readerA", "new.mp3"), "new");
    EXPECT_EQ(server_->Recording("readerA", "grown.mp3"), "there before, and more");
    EXPECT_EQ(server_->Recording("reader7", "before.mp3"), "there before");
    EXPECT_EQ(server_->Recording("reader7", "renamed.mp3"), "renamed");
    EXPECT_FALSE(server_->HasRecording("readerC", "other.mp3"));
    EXPECT_FALSE(server_->HasRecording("reader7", "other.mp3"));
    EXPECT_EQ(ReadFileBytes(folder_ / "other.mp3"), "for the other server");
    EXPECT_EQ(app_.messages, std::vector<std::string>{"Estos dictados no se han enviado y siguen en la carpeta " +
                                                      folder_.string() +
                                                      ":\nother.mp3 (lo grabo un radiologo de otro servidor; espera "
                                                      "a un envio a http://127.0.0.1:9)"});
    // Only the waiting recording's record is left (and the renamed one's,
    // whose file went under another name).
    std::vector<std::string> records;
    for (const auto& entry : fs::directory_iterator(records_))
        if (entry.path().extension() == ".owner") records.push_back(entry.path().filename().string());
    EXPECT_EQ(records.size(), 2u);
}

#ifndef _WIN32
// Without a folder for the records, every recording goes under the link's
// user, as before, and the message says why.
TEST_F(UploadDictations, WithoutRecordsRecordingsGoUnderTheLinksUserAndTheMessageSaysSo) {
    MakeFolder();
    ScopedEnvironment nowhere(kOwnersBaseVariable, "/proc/no such folder");
    WriteFileBytes(folder_ / "rec01.mp3", "dictation");

    Run();

    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_EQ(server_->Recording("reader7", "rec01.mp3"), "dictation");
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_EQ(app_.messages[0].rfind("No se ha podido saber que radiologo grabo los dictados nuevos (", 0), 0u)
        << app_.messages[0];
    EXPECT_NE(app_.messages[0].find("); se envian con el usuario del enlace."), std::string::npos) << app_.messages[0];
}
#endif

// Another run's watch with its viewer open, on a thread of its own, as
// another vask's would be (on Windows a lock belongs to its thread).
class OtherRun {
public:
    OtherRun(const fs::path& folder, const std::string& userId, const std::string& serverBase)
        : thread_([this, folder, userId, serverBase] {
              DictationWatch watch(folder.string(), userId, serverBase);
              std::unique_lock<std::mutex> guard(mutex_);
              error_ = watch.Error();
              for (;;) {
                  ready_ = true;
                  changed_.notify_all();
                  changed_.wait(guard, [this] { return command_ != Command::None; });
                  if (command_ == Command::End) break;
                  watch.Step();
                  command_ = Command::None;
              }
          }) {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [this] { return ready_; });
        EXPECT_TRUE(error_.empty()) << error_;
    }
    ~OtherRun() { End(); }

    // Its wait step, or the look after its viewer exited.
    void Step() { Send(Command::Step); }
    // Its viewer exits and its run goes on to its batch.
    void End() {
        if (thread_.joinable()) {
            Send(Command::End);
            thread_.join();
        }
    }

private:
    enum class Command { None, Step, End };
    void Send(Command command) {
        std::unique_lock<std::mutex> guard(mutex_);
        ready_ = false;
        command_ = command;
        changed_.notify_all();
        if (command == Command::Step) changed_.wait(guard, [this] { return ready_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    Command command_ = Command::None;
    std::string error_;
    std::thread thread_;
};

// Two viewers of different users open at once: a recording made meanwhile
// could be either's, so it is recorded as neither's, never sent by itself,
// and named. Two viewers of one user make no doubt.
TEST_F(UploadDictations, RecordingOfTwoOpenViewersOfDifferentUsersIsNeverSentByItself) {
    MakeFolder();
    {
        DictationWatch mine(folder_.string(), "readerA", server_->ServerBase());
        OtherRun theirs(folder_, "readerB", server_->ServerBase());
        WriteFileBytes(folder_ / "either.mp3", "whose?");
        mine.Step();
        theirs.Step();
    }
    {
        DictationWatch mine(folder_.string(), "readerA", server_->ServerBase());
        OtherRun alsoMine(folder_, "readerA", server_->ServerBase());
        WriteFileBytes(folder_ / "same.mp3", "readerA's");
        alsoMine.Step();
        mine.Step();
    }

    Run();

    EXPECT_EQ(server_->Recording("readerA", "same.mp3"), "readerA's");
    EXPECT_EQ(ReadFileBytes(folder_ / "either.mp3"), "whose?");
    EXPECT_EQ(server_->Requests().size(), 2u);
    EXPECT_EQ(app_.messages,
              std::vector<std::string>{"Estos dictados no se han enviado y siguen en la carpeta " + folder_.string() +
                                       ":\neither.mp3 (estaban abiertos dos visores de radiologos distintos y pudo "
                                       "grabarlo cualquiera de ellos; no se envia solo: cambiele el nombre para "
                                       "enviarlo con el proximo envio)"});
}

// While another run's viewer is open, a recording that appeared since it
// started and has no record is left for that run, which notes it once its
// viewer exits; the next batch sends it under that run's user.
TEST_F(UploadDictations, RecordingOfAnotherOpenViewerIsLeftForItsRun) {
    MakeFolder();
    WriteFileBytes(folder_ / "older.mp3", "from before");
    {
        OtherRun theirs(folder_, "readerB", server_->ServerBase());
        WriteFileBytes(folder_ / "theirs.mp3", "readerB's");

        Run();

        EXPECT_EQ(server_->Recording("reader7", "older.mp3"), "from before");
        EXPECT_FALSE(server_->HasRecording("reader7", "theirs.mp3"));
        EXPECT_EQ(app_.messages,
                  std::vector<std::string>{"Estos dictados no se han enviado y siguen en la carpeta " +
                                           folder_.string() +
                                           ":\ntheirs.mp3 (lo esta grabando otro visor abierto; lo envia el envio "
                                           "de ese visor)"});
        theirs.Step();
    }
    app_.messages.clear();

    Run();

    EXPECT_EQ(server_->Recording("readerB", "theirs.mp3"), "readerB's");
    EXPECT_TRUE(app_.messages.empty());
    EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace vask::test
