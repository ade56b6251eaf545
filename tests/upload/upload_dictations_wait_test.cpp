// The dictation batch waits while another vask sends from the same folder,
// handling messages meanwhile, and gives up after its limit.
#include <gtest/gtest.h>

#include <chrono>

#include "app/batch_teller.h"
#include "app/server_scripts.h"
#include "support/lock_holder.h"
#include "upload/dictation_batch.h"
#include "upload_dictations_fixture.h"

namespace vask::test {
namespace {

// Another vask sends from the folder: the batch waits for it, handling
// messages meanwhile, then sends what that one has left.
TEST_F(UploadDictations, WaitsForAnotherBatchAndSendsWhatItLeft) {
    MakeFolder();
    WriteFileBytes(folder_ / "theirs.mp3", "sent by the other vask");
    WriteFileBytes(folder_ / "new.mp3", "left for us");
    LockHolder other(folder_.string(), [&] { fs::remove(folder_ / "theirs.mp3"); });
    other.ReleaseLater(std::chrono::milliseconds(600));

    Run();
    other.JoinReleaser();

    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_GE(app_.processMessagesCalls, 4);  // while waiting, in steps, and after the balloon
    EXPECT_EQ(server_->Recording("reader7", "new.mp3"), "left for us");
    EXPECT_FALSE(server_->HasRecording("reader7", "theirs.mp3"));
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(UploadDictations, NothingLeftAfterTheWaitClosesTheForm) {
    MakeFolder();
    WriteFileBytes(folder_ / "theirs.mp3", "sent by the other vask");
    LockHolder other(folder_.string(), [&] { fs::remove(folder_ / "theirs.mp3"); });
    other.ReleaseLater(std::chrono::milliseconds(300));

    Run();
    other.JoinReleaser();

    EXPECT_EQ(host_.closeCalls, 1);
    EXPECT_TRUE(host_.balloons.empty());
    EXPECT_TRUE(app_.messages.empty());
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(UploadDictations, GivesUpWhenTheOtherBatchTakesTooLong) {
    MakeFolder();
    WriteFileBytes(folder_ / "rec01.mp3", "waiting");
    LockHolder other(folder_.string());
    // The batch as TForm1 hands it over, with a shorter wait than the
    // program's, told as a run that will not wait tells it.
    DictationBatchParams batch;
    batch.folder = folder_.string();
    batch.serverBase = server_->ServerBase();
    batch.uploadUrl = server_->ServerBase() + kUploadScript;
    batch.userId = "reader7";
    batch.waitLimit = std::chrono::milliseconds(500);
    BatchTeller teller(app_, host_, "", false);

    const auto start = std::chrono::steady_clock::now();
    teller.TellOutcome(batch.folder, SendDictationBatch(batch, teller));
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
    EXPECT_EQ(app_.messages, std::vector<std::string>{"Otro vask sigue enviando los dictados de \"" +
                                                      folder_.string() +
                                                      "\". Esta vez no se envia nada: los dictados quedan en el "
                                                      "equipo para el proximo envio."});
    EXPECT_TRUE(host_.balloons.empty());
    EXPECT_EQ(host_.closeCalls, 0);
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_EQ(ReadFileBytes(folder_ / "rec01.mp3"), "waiting");
}

}  // namespace
}  // namespace vask::test
