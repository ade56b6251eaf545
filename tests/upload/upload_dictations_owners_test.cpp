// The dictation batch sends each recording under the user who recorded it:
// the runs' watches note what their viewers made, and the batch follows
// the records, to each recording's own server alone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/recording_file.h"
#include "upload/dictation_watch.h"
#include "upload/recording_fate.h"
#include "support/wine_probe.h"
#include "upload_dictations_fixture.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped_handle.h"
#else
#include <sys/stat.h>
#endif

namespace vask::test {
namespace {

// The number the file system gives the file: its inode (Wine's file ID is
// the inode too); 0 when it can't be read.
std::uint64_t FileNumber(const fs::path& path) {
#ifdef _WIN32
    const ScopedHandle file(CreateFileA(path.string().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &information)) return 0;
    return (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
#else
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
#endif
}

// The records left in the account's records folder, of either kind.
std::vector<std::string> RecordFiles(const fs::path& records) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(records, missing))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
}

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
    // Only the waiting recording's record is left: the renamed one's went
    // before the batch sent anything, as no file has its name any more.
    std::vector<std::string> records;
    for (const auto& entry : fs::directory_iterator(records_))
        if (entry.path().extension() == ".owner") records.push_back(entry.path().filename().string());
    EXPECT_EQ(records.size(), 1u);
}

// Without the account's folder of records and locks nothing is sent: another
// run of the account could hold the folder's lock elsewhere and send the same
// recording at once, and nobody could tell whose a new recording is. The
// recordings stay, and the message says why.
TEST_F(UploadDictations, WithoutTheRecordsFolderNothingIsSentAndTheMessageSaysWhy) {
    MakeFolder();
    WriteFileBytes(cache_ / "not a folder", "a file where the state folder should be");
    StateFolderForTests unusable((cache_ / "not a folder").string());
    WriteFileBytes(folder_ / "rec01.mp3", "dictation");

    Run();

    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_TRUE(host_.balloons.empty());
    EXPECT_EQ(ReadFileBytes(folder_ / "rec01.mp3"), "dictation");
    ASSERT_EQ(app_.messages.size(), 1u);
    const std::string& message = app_.messages[0];
    EXPECT_EQ(message.rfind("No se ha enviado ningun dictado de \"" + folder_.string() +
                                "\": vask no puede usar la carpeta de esta cuenta donde anota quien grabo cada "
                                "dictado (",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find((cache_ / "not a folder").string()), std::string::npos) << message;
    EXPECT_NE(message.find("). Los dictados quedan en el equipo y se envian cuando esa carpeta se pueda usar."),
              std::string::npos)
        << message;
}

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
                                           "de ese visor)" + retryNotice_});
        theirs.Step();
    }
    app_.messages.clear();

    Run();

    EXPECT_EQ(server_->Recording("readerB", "theirs.mp3"), "readerB's");
    EXPECT_TRUE(app_.messages.empty());
    EXPECT_TRUE(fs::is_empty(folder_));
}

// A record counts only for the file it was made for. readerA's recording,
// noted while readerA's viewer was open and then deleted by hand, leaves its
// record; a new file that takes its inode (ext4 gives a freed inode to the
// next file) and its name, made while no viewer was open, is another file,
// with a birth of its own: it goes under the link's user. The batch removes
// the records whose file is gone.
TEST_F(UploadDictations, RecordOfADeletedRecordingCountsForNoFileInItsPlace) {
    MakeFolder();
    const fs::path recording = folder_ / "rec.mp3";
    {
        DictationWatch theirs(folder_.string(), "readerA", server_->ServerBase());
        WriteFileBytes(recording, "readerA's, deleted");
        WriteFileBytes(folder_ / "gone.mp3", "deleted too");
        theirs.Step();
        EXPECT_TRUE(theirs.Error().empty()) << theirs.Error();
    }
    EXPECT_EQ(RecordFiles(records_).size(), 2u);
    const std::uint64_t number = FileNumber(recording);
    ASSERT_NE(number, 0u);
    // A file's birth time comes from a clock that moves in steps (a jiffy on
    // ext4): the new file must be born after the recording, as any later
    // file is, or it would be the same file by every fact the system gives.
    const fs::file_time_type born = fs::last_write_time(recording);
    for (int i = 0; i < 1000; ++i) {
        WriteFileBytes(folder_ / "clock.tmp", "");
        if (fs::last_write_time(folder_ / "clock.tmp") > born) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fs::remove(folder_ / "clock.tmp");
    fs::remove(recording);
    fs::remove(folder_ / "gone.mp3");
    // New files until one gets the freed number; it takes the recording's name.
    std::vector<fs::path> others;
    for (int i = 0; i < 200 && !fs::exists(folder_ / "new.tmp"); ++i) {
        const fs::path candidate = folder_ / ("candidate" + std::to_string(i) + ".tmp");
        WriteFileBytes(candidate, "readerB's, new");
        if (FileNumber(candidate) == number)
            fs::rename(candidate, folder_ / "new.tmp");
        else
            others.push_back(candidate);
    }
    for (const fs::path& other : others) fs::remove(other);
    if (!fs::exists(folder_ / "new.tmp")) GTEST_SKIP() << "the file system gave the freed number to no new file";
    fs::rename(folder_ / "new.tmp", recording);

    Run();

    EXPECT_EQ(server_->Recording("reader7", "rec.mp3"), "readerB's, new");
    EXPECT_FALSE(server_->HasRecording("readerA", "rec.mp3"));
    EXPECT_TRUE(app_.messages.empty());
    EXPECT_TRUE(RecordFiles(records_).empty());
}

// Once a recording was noted as neither's, it stays so: readerB's viewer
// wrote it while readerA's was open, and saved it once more as it closed;
// when it changes again while only readerA's viewer is open, it is still
// neither's, named in the message of every run. Renamed by a person, it is
// released, and goes with the next run, under that run's user.
TEST_F(UploadDictations, RecordingOfTwoViewersStaysEithersAfterTheSecondViewerEnded) {
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine gives a file's last write time as its creation time, so every write makes another "
                        "file of it there; Windows keeps the creation time";
    MakeFolder();
    const fs::path recording = folder_ / "either.mp3";
    {
        DictationWatch mine(folder_.string(), "readerA", server_->ServerBase());
        {
            OtherRun theirs(folder_, "readerB", server_->ServerBase());
            WriteFileBytes(recording, "whose?");
            mine.Step();
            theirs.Step();
        }
        std::ofstream(recording, std::ios::app | std::ios::binary) << " saved again";
        mine.Step();
    }

    Run();

    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_EQ(ReadFileBytes(recording), "whose? saved again");
    EXPECT_EQ(app_.messages,
              std::vector<std::string>{"Estos dictados no se han enviado y siguen en la carpeta " + folder_.string() +
                                       ":\neither.mp3 (estaban abiertos dos visores de radiologos distintos y pudo "
                                       "grabarlo cualquiera de ellos; no se envia solo: cambiele el nombre para "
                                       "enviarlo con el proximo envio)"});

    fs::rename(recording, folder_ / "either-readerB.mp3");
    app_.messages.clear();
    Run();

    EXPECT_EQ(server_->Recording("reader7", "either-readerB.mp3"), "whose? saved again");
    EXPECT_TRUE(app_.messages.empty());
}

// Servers compare as addresses do, scheme and host without regard to ASCII
// letter case: a recording noted under HTTP://... goes to the run of
// http://...; and two viewers of one user at one server, spelt in two ways,
// make no doubt: their recording waits for that server, as anyone's would.
TEST_F(UploadDictations, ServersCompareWithoutRegardToLetterCase) {
    MakeFolder();
    const std::string shouted = "HTTP" + server_->ServerBase().substr(4);
    {
        DictationWatch mine(folder_.string(), "readerA", shouted);
        WriteFileBytes(folder_ / "shouted.mp3", "noted under HTTP");
        mine.Step();
    }
    {
        DictationWatch mine(folder_.string(), "readerA", "http://pacs1.example");
        OtherRun alsoMine(folder_, "readerA", "http://PACS1.Example");
        WriteFileBytes(folder_ / "pacs1.mp3", "readerA's, for pacs1");
        alsoMine.Step();
        mine.Step();
    }

    Run();

    EXPECT_EQ(server_->Recording("readerA", "shouted.mp3"), "noted under HTTP");
    EXPECT_EQ(server_->Requests().size(), 2u);
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_NE(app_.messages[0].find("\npacs1.mp3 (lo grabo un radiologo de otro servidor; espera a un envio a http"),
              std::string::npos)
        << app_.messages[0];
}

// Two runs note one recording at the same moment: each writes its record
// under a name of its own, and the one put in place last stands, whole.
TEST_F(UploadDictations, TwoRunsNotingOneRecordingAtOnceLeaveOneWholeRecord) {
    MakeFolder();
    const fs::path recording = folder_ / "rec.mp3";
    WriteFileBytes(recording, "noted twice");
    const std::optional<RecordingStamp> stamp =
        OwnRecordingStamp(RecordingFile(recording.string(), WritersCheck::Skip).Facts());
    ASSERT_TRUE(stamp);
    RecordingOwners first(folder_.string());
    RecordingOwners second(folder_.string());

    first.Note(*stamp, OwnerRecord{"rec.mp3", "readerA", server_->ServerBase()},
               [&] { second.Note(*stamp, OwnerRecord{"rec.mp3", "readerB", server_->ServerBase()}); });

    EXPECT_EQ(RecordFiles(records_), std::vector<std::string>{stamp->key + ".owner"});
    Run();
    EXPECT_EQ(server_->Recording("readerA", "rec.mp3"), "noted twice");
}

// Another run that looks at the open viewers while a run's entry is being
// made neither takes it for a dead run's nor removes it: the entry is
// locked before any run can meet it.
TEST_F(UploadDictations, ViewerEntryBeingMadeIsNeverTakenForADeadRunsEntry) {
    std::vector<OpenViewer> meanwhile{OpenViewer{"nobody", "", 0}};
    std::unique_ptr<ViewerEntry> entry;
    // The other run's look, on a thread of its own (on Windows a lock belongs to its thread).
    const auto look = [](std::vector<OpenViewer>& seen) { std::thread([&seen] { seen = OtherOpenViewers(); }).join(); };
    ASSERT_NO_THROW(
        entry = std::make_unique<ViewerEntry>("readerA", server_->ServerBase(), [&] { look(meanwhile); }));
    EXPECT_TRUE(meanwhile.empty());

    std::vector<OpenViewer> after;
    look(after);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].userId, "readerA");
    EXPECT_EQ(after[0].started, entry->Viewer().started);
}

}  // namespace
}  // namespace vask::test
