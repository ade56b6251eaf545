#pragma once
// What the tests of the dictation batch share: a dictation folder, the
// account's chunk and records folders, all of the test's own, so that the
// tests run side by side; PHP's server with the reference upload script,
// and recording fakes of the desktop. The batch runs through TForm1, as the
// job runs it, on the test's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
#include "php_upload_server.h"
#include "platform/state_folder_for_tests.h"
#include "platform/system.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/fakes.h"
#include "test_files.h"

namespace vask::test {

namespace fs = std::filesystem;

class UploadDictations : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PhpUploadServer::Available()) GTEST_SKIP() << "no PHP to start";
        fs::create_directories(runtime_);
        fs::create_directories(state_);
        server_ = std::make_unique<PhpUploadServer>();
    }
    fs::path MakeFolder() {
        fs::create_directories(folder_);
        return folder_;
    }
    // A form of the program whose dictation folder is the test's.
    std::unique_ptr<TForm1> NewForm(Application& app, FormHost& host) {
        auto form = std::make_unique<TForm1>(app, host);
        form->SetDictationFolder(folder_.string());
        return form;
    }
    void Run() { NewForm(app_, host_)->UploadDictations(server_->ServerBase(), "reader7"); }
    // The folder's recordings in the order the batch meets them.
    std::vector<std::string> Listing() const { return FindFiles(folder_.string(), "*.mp3"); }

    void ExpectClosedWithNothingDone() {
        EXPECT_EQ(host_.closeCalls, 1);
        EXPECT_TRUE(host_.balloons.empty());
        EXPECT_TRUE(app_.messages.empty());
        EXPECT_TRUE(server_->Requests().empty());
    }
    void ExpectBalloon(const std::string& text, BalloonKind kind) {
        ASSERT_EQ(host_.balloons.size(), 1u);
        EXPECT_EQ(host_.balloons[0].title, "Envio de archivo");
        EXPECT_EQ(host_.balloons[0].text, text);
        EXPECT_EQ(host_.balloons[0].kind, kind);
        EXPECT_EQ(host_.balloons[0].seconds, 10);
        // Pending messages are processed once the balloon is up; the form stays.
        const auto balloon = std::find(journal_.rbegin(), journal_.rend(), "ShowTrayBalloon " + text);
        ASSERT_NE(balloon, journal_.rend());
        ASSERT_NE(balloon, journal_.rbegin());
        EXPECT_EQ(*std::prev(balloon), "ProcessMessages");
        EXPECT_EQ(host_.closeCalls, 0);
    }

    // The sentence that the message of a failure gains when the run waits
    // to try its batch again.
    const std::string retryNotice_ =
        "\nvask lo intentara de nuevo por si solo dentro de 30 segundos y, si sigue sin poder, durante 12 horas; "
        "no hace falta volver a abrir el enlace.";

    // Beside the test program, where few other files come and go: a test
    // that waits for the file system to give a freed inode to the next file
    // is not outrun by the other tests' files.
    const TempDir base_{fs::path(ProgramDirectory())};
    const fs::path cache_ = base_.Path();
    const fs::path folder_ = cache_ / "Dictation";
    // The account's chunk folder is the test's own.
    const fs::path runtime_ = cache_ / "run";
    const fs::path chunks_ = runtime_ / "vask";
    ScopedEnvironment chunkBase_{kChunkBaseVariable, runtime_.string()};
    // And so is its state folder, with the records of who recorded what,
    // the waiting runs' entries and the lock files.
    const fs::path state_ = cache_ / "state";
    const fs::path records_ = state_ / "vask";
    StateFolderForTests stateFolder_{state_.string()};
    Journal journal_;
    FakeApplication app_{&journal_};
    FakeFormHost host_{&journal_};
    std::unique_ptr<PhpUploadServer> server_;
};

}  // namespace vask::test
