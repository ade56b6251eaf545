// The dictation batch sends: the recordings waiting in the program's
// dictation folder go to the reference upload script one after the other,
// those that can't be sent stay and are named, and the user learns the
// outcome from one balloon.
#include <gtest/gtest.h>

#include <functional>

#include "base/user_texts.h"
#include "loopback_upload_server.h"
#include "support/lock_holder.h"
#include "upload_dictations_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vask::test {
namespace {

// The bytes of a request body's file part, or "" without one.
std::string FilePartOf(const std::string& body) {
    const std::size_t part = body.find("name=\"file\"");
    if (part == std::string::npos) return "";
    const std::size_t start = body.find("\r\n\r\n", part) + 4;
    return body.substr(start, body.find("\r\n-------------------------------7cf87224d2020a", start) - start);
}

// Answers as the upload script does once `later` is set, and collects the
// recording's bytes sent meanwhile.
Answer LaterAsTheScript(std::string& sent) {
    Answer answer;
    answer.replyTo = [&sent](const std::string& body) {
        sent += FilePartOf(body);
        return UploadScriptReply(body);
    };
    return answer;
}

TEST_F(UploadDictations, NoFolderClosesTheForm) {
    Run();
    ExpectClosedWithNothingDone();
}

TEST_F(UploadDictations, OnlyHiddenFilesFoldersAndOtherFilesCloseTheForm) {
    MakeFolder();
    fs::create_directory(folder_ / "old.mp3");
    WriteFileBytes(folder_ / "notes.txt", "x");
    // On Windows their 8.3 short names end in .MP3; they are no recordings.
    WriteFileBytes(folder_ / "rec01.mp3x", "x");
    WriteFileBytes(folder_ / "rec02.mp3_", "x");
#ifdef _WIN32
    WriteFileBytes(folder_ / "hidden.mp3", "x");
    SetFileAttributesA((folder_ / "hidden.mp3").string().c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
    WriteFileBytes(folder_ / ".hidden.mp3", "x");
#endif

    Run();

    ExpectClosedWithNothingDone();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 5);
}

#ifndef _WIN32
// Only regular files are recordings: the others are passed over as folders
// are, every run, and never hold up the recordings after them. A symbolic
// link or a FIFO, which could pass a dictation on to another account,
// stays, named for what it is.
TEST_F(UploadDictations, EntriesThatAreNoRegularFileArePassedOver) {
    MakeFolder();
    const fs::path elsewhere = cache_ / "elsewhere.bin";
    WriteFileBytes(elsewhere, "another user's");
    ASSERT_EQ(mkfifo((folder_ / "a-fifo.mp3").c_str(), 0600), 0);
    fs::create_symlink(elsewhere, folder_ / "b-link.mp3");
    fs::create_symlink(folder_ / "a-fifo.mp3", folder_ / "c-link-to-fifo.mp3");
    fs::create_symlink(folder_ / "gone", folder_ / "d-dangling.mp3");
    const auto entries = [&] { return std::distance(fs::directory_iterator(folder_), fs::directory_iterator()); };

    const auto expectLinksNamed = [&] {
        ASSERT_EQ(app_.messages.size(), 1u);
        for (const char* link : {"b-link.mp3", "c-link-to-fifo.mp3", "d-dangling.mp3"})
            EXPECT_NE(app_.messages[0].find(std::string("\n") + link + " (" + texts::kStaysLink + ")"),
                      std::string::npos)
                << app_.messages[0];
        EXPECT_NE(app_.messages[0].find(std::string("\na-fifo.mp3 (") + texts::kStaysFifo + ")"), std::string::npos)
            << app_.messages[0];
        app_.messages.clear();
    };

    Run();
    EXPECT_EQ(host_.closeCalls, 1);
    EXPECT_TRUE(host_.balloons.empty());
    EXPECT_TRUE(server_->Requests().empty());
    expectLinksNamed();

    WriteFileBytes(folder_ / "rec01.mp3", "dictation");
    host_.closeCalls = 0;
    Run();
    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    expectLinksNamed();
    EXPECT_EQ(server_->Recording("reader7", "rec01.mp3"), "dictation");
    EXPECT_FALSE(server_->HasRecording("reader7", "b-link.mp3"));
    EXPECT_EQ(entries(), 4);
    EXPECT_EQ(ReadFileBytes(elsewhere), "another user's");
}
#endif

#ifndef _WIN32
// A program that opens a recording for writing while it is sent (the
// viewer of a second study) never waits for the upload: the upload lets go
// at once, sends no more of it and no save, and the recording stays with
// everything the writer added; the next run sends it whole.
TEST_F(UploadDictations, WriterArrivingDuringTheUploadNeverWaitsAndTheRecordingStays) {
    MakeFolder();
    const fs::path recording = folder_ / "grow.mp3";
    const std::string first = RecordingBytes(150000, 3);
    WriteFileBytes(recording, first);
    std::chrono::steady_clock::duration waited{};
    bool later = false;
    std::string sent;
    LoopbackUploadServer server([&](int number, const std::string&) {
        if (later) return LaterAsTheScript(sent);
        if (number == 1) {
            const auto start = std::chrono::steady_clock::now();
            const int fd = open(recording.c_str(), O_WRONLY | O_APPEND);
            waited = std::chrono::steady_clock::now() - start;
            EXPECT_GE(fd, 0);
            EXPECT_EQ(write(fd, "more", 4), 4);
            close(fd);
        }
        return Answer{Fault::None, HttpReply("OK")};
    });

    NewForm(app_, host_)->UploadDictations(server.ServerBase(), "reader7");

    // The system's own wait for a lease holder is 45 s.
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_TRUE(ReadFileBytes(recording) == first + "more");
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_NE(app_.messages[0].find("\ngrow.mp3 (otro programa empezo a escribirlo durante el envio"),
              std::string::npos)
        << app_.messages[0];
    EXPECT_TRUE(host_.balloons.empty());
    // Waiting cures a writer: the run waits to try again, and says so.
    EXPECT_NE(app_.messages[0].find(retryNotice_), std::string::npos) << app_.messages[0];
    EXPECT_TRUE(host_.waiting);
    EXPECT_EQ(host_.closeCalls, 0);

    // The next link to that server sends it whole (the click noted it for
    // that server's user).
    app_.messages.clear();
    later = true;
    NewForm(app_, host_)->UploadDictations(server.ServerBase(), "reader7");
    EXPECT_TRUE(sent == first + "more");
    EXPECT_FALSE(fs::exists(recording));
}
#endif

// A program that opens a recording for writing while its save request is on
// its way, and writes once the server has answered "END": the server filed
// it, but it is not deleted under the writer. It stays whole, the writer's
// bytes included, is named in the message, and the next run sends it again.
TEST_F(UploadDictations, WriterOpeningDuringTheSaveRequestKeepsTheRecordingWhole) {
    MakeFolder();
    const fs::path recording = folder_ / "rec01.mp3";
    const std::string first = RecordingBytes(1000, 5);
    WriteFileBytes(recording, first);
    std::unique_ptr<Writer> writer;
    bool later = false;
    std::string sent;
    // Request 1 is the one chunk, request 2 the save request.
    LoopbackUploadServer server([&](int number, const std::string&) {
        if (later) return LaterAsTheScript(sent);
        if (number == 2) writer = std::make_unique<Writer>(recording);
        return Answer{Fault::None, HttpReply(number == 2 ? "END" : "OK")};
    });

    NewForm(app_, host_)->UploadDictations(server.ServerBase(), "reader7");
    ASSERT_TRUE(writer && writer->Open());
    EXPECT_TRUE(writer->Append("the writer's words"));
    writer.reset();

    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_TRUE(ReadFileBytes(recording) == first + "the writer's words");
    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_EQ(app_.messages,
              std::vector<std::string>{"Estos dictados no se han enviado y siguen en la carpeta " + folder_.string() +
                                       ":\nrec01.mp3 (se ha enviado, pero otro programa lo abrio para escribir "
                                       "durante el envio; se envia otra vez la proxima vez)"});

    // Filed there, it goes to that server again.
    app_.messages.clear();
    later = true;
    NewForm(app_, host_)->UploadDictations(server.ServerBase(), "reader7");
    EXPECT_TRUE(sent == first + "the writer's words");
    EXPECT_FALSE(fs::exists(recording));
}

// A recording with a second name (a hard link to any file the account can
// read), one another program holds open for writing and, on Linux, one of
// another account stay, untouched and named; the others are sent, and the
// writer's handle keeps working throughout.
TEST_F(UploadDictations, RecordingsThatAreNotThisAccountsToSendStay) {
    MakeFolder();
    WriteFileBytes(cache_ / "private.txt", "not a dictation");
    fs::create_hard_link(cache_ / "private.txt", folder_ / "linked.mp3");
    WriteFileBytes(folder_ / "busy.mp3", "being written");
    Writer writer(folder_ / "busy.mp3");
    ASSERT_TRUE(writer.Open());
#ifndef _WIN32
    const bool root = geteuid() == 0;
    if (root) {
        WriteFileBytes(folder_ / "theirs.mp3", "another account's");
        ASSERT_EQ(chown((folder_ / "theirs.mp3").c_str(), 65534, 65534), 0);
    }
#endif
    WriteFileBytes(folder_ / "mine.mp3", "mine");

    Run();
    EXPECT_TRUE(writer.Append(" more"));

    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_EQ(server_->Recording("reader7", "mine.mp3"), "mine");
    EXPECT_EQ(server_->Requests().size(), 2u);
    ASSERT_EQ(app_.messages.size(), 1u);
    const std::string& message = app_.messages[0];
    EXPECT_NE(message.find("\nlinked.mp3 (tiene mas de un nombre en el disco)"), std::string::npos) << message;
    EXPECT_NE(message.find("\nbusy.mp3 (otro programa lo esta escribiendo; se envia la proxima vez)"),
              std::string::npos)
        << message;
    EXPECT_EQ(ReadFileBytes(folder_ / "linked.mp3"), "not a dictation");
    EXPECT_EQ(ReadFileBytes(folder_ / "busy.mp3"), "being written more");
#ifndef _WIN32
    if (root) {
        EXPECT_NE(message.find("\ntheirs.mp3 (es de otra cuenta del equipo"), std::string::npos) << message;
        EXPECT_EQ(ReadFileBytes(folder_ / "theirs.mp3"), "another account's");
    }
#endif
}

#ifdef _WIN32
// A name the ANSI code page can't hold comes from the ANSI file search with
// "?" in it, which names no file: such a recording is reached by its short
// name and sent under it, or, where it has none, named once in a message and
// left where it is. Either way the recordings after it are sent.
TEST_F(UploadDictations, NameOutsideTheAnsiCodePageNeverStopsTheBatch) {
    MakeFolder();
    const std::wstring wideName = L"\u03A9\u0436 dictado largo.mp3";  // Greek and Cyrillic
    const std::wstring widePath = folder_.wstring() + L"\\" + wideName;
    {
        const ScopedHandle file(
            CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.valid());
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), "omega", 5, &written, nullptr));
    }
    WriteFileBytes(folder_ / "zz.mp3", "plain");
    wchar_t shortPath[MAX_PATH] = L"";
    const bool hasShortName = GetShortPathNameW(widePath.c_str(), shortPath, MAX_PATH) > 0 &&
                              std::wstring(shortPath).find(L'~') != std::wstring::npos;

    Run();

    EXPECT_EQ(server_->Recording("reader7", "zz.mp3"), "plain");
    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    if (hasShortName) {
        const std::string shortName = fs::path(shortPath).filename().string();
        EXPECT_EQ(server_->Recording("reader7", shortName), "omega") << shortName;
        EXPECT_TRUE(app_.messages.empty());
        EXPECT_EQ(GetFileAttributesW(widePath.c_str()), INVALID_FILE_ATTRIBUTES);
    } else {
        ASSERT_EQ(app_.messages.size(), 1u);
        EXPECT_NE(app_.messages[0].find("dictado largo.mp3"), std::string::npos) << app_.messages[0];
        EXPECT_NE(GetFileAttributesW(widePath.c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileW(widePath.c_str());
    }
}
#endif

TEST_F(UploadDictations, EveryRecordingAcceptedIsDeletedAndOneBalloonSaysSo) {
    MakeFolder();
    const std::string first = RecordingBytes(150000, 1);
    const std::string second = RecordingBytes(70000, 2);
    WriteFileBytes(folder_ / "rec01.mp3", first);
    WriteFileBytes(folder_ / "REC02.MP3", second);
    WriteFileBytes(folder_ / "empty.mp3", "");

    Run();

    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_TRUE(app_.messages.empty());
    EXPECT_TRUE(fs::is_empty(folder_));
    EXPECT_TRUE(server_->Recording("reader7", "rec01.mp3") == first);
    EXPECT_TRUE(server_->Recording("reader7", "REC02.MP3") == second);
    EXPECT_TRUE(server_->Recording("reader7", "empty.mp3").empty());
}

TEST_F(UploadDictations, SecondRecordingRefusedStopsTheBatch) {
    MakeFolder();
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) WriteFileBytes(folder_ / name, name);
    const std::vector<std::string> order = Listing();
    ASSERT_EQ(order.size(), 3u);
    // One chunk and the save each: the second recording's chunk is request 3.
    server_->Control(3, "reply No hay sitio");

    Run();

    ExpectBalloon("Ha fallado el envio del archivo " + order[1], BalloonKind::Error);
    EXPECT_EQ(app_.messages, std::vector<std::string>{"No hay sitio" + retryNotice_});
    EXPECT_TRUE(host_.waiting);
    EXPECT_FALSE(fs::exists(folder_ / order[0]));
    EXPECT_TRUE(server_->HasRecording("reader7", order[0]));
    EXPECT_EQ(ReadFileBytes(folder_ / order[1]), order[1]);
    EXPECT_EQ(ReadFileBytes(folder_ / order[2]), order[2]);
    EXPECT_EQ(server_->Requests().size(), 3u);  // the third was never tried
}

// A recording taken away or replaced by something that is no regular file
// after the listing is no recording any more: nothing is said of it, and
// the recordings after it are sent.
TEST_F(UploadDictations, RecordingThatVanishedOrWasReplacedBeforeItsTurnIsPassedOver) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"vanished", [](const fs::path& p) { fs::remove(p); }},
        {"replaced by a folder",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder_);
        MakeFolder();
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) WriteFileBytes(folder_ / name, name);
        const std::vector<std::string> order = Listing();
        ASSERT_EQ(order.size(), 3u);
        // Another program changes the second recording while the first is saved.
        LoopbackUploadServer server([&](int number, const std::string&) {
            if (number == 2) c.change(folder_ / order[1]);
            return Answer{Fault::None, HttpReply(number % 2 == 0 ? "END" : "OK")};
        });
        journal_.clear();
        host_.balloons.clear();

        NewForm(app_, host_)->UploadDictations(server.ServerBase(), "reader7");

        ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
        EXPECT_TRUE(app_.messages.empty()) << c.what;
        EXPECT_FALSE(fs::exists(folder_ / order[0])) << c.what;
        EXPECT_FALSE(fs::exists(folder_ / order[2])) << c.what;
        EXPECT_EQ(server.RequestCount(), 4) << c.what;
    }
}

// A recording that can't be sent for a local reason (too large, a name a
// request can't carry) stays, is named in one message, and holds back none
// of the others; the balloon speaks of those that were sent.
TEST_F(UploadDictations, RecordingsThatCannotBeSentStayAndTheOthersAreSent) {
    MakeFolder();
    std::ofstream(folder_ / "long.mp3").close();
    fs::resize_file(folder_ / "long.mp3", 3ull << 30);  // sparse: costs no disk
    std::vector<std::string> badNames;
#ifndef _WIN32
    // Only Linux names can hold these; Windows refuses them itself.
    badNames = {"a\r\nContent-Disposition: form-data; name=\"userid\"\r\n\r\nintruder.mp3", "quote\".mp3",
                "back\\slash.mp3", "tab\t.mp3"};
    for (const std::string& name : badNames) WriteFileBytes(folder_ / name, "bad name");
#endif
    WriteFileBytes(folder_ / "rec01.mp3", "first");
    WriteFileBytes(folder_ / "rec02.mp3", "second");

    Run();

    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_EQ(server_->Recording("reader7", "rec01.mp3"), "first");
    EXPECT_EQ(server_->Recording("reader7", "rec02.mp3"), "second");
    EXPECT_EQ(server_->Requests().size(), 4u);  // a chunk and the save of each
    ASSERT_EQ(app_.messages.size(), 1u);
    const std::string& message = app_.messages[0];
    EXPECT_EQ(message.rfind("Estos dictados no se han enviado y siguen en la carpeta " + folder_.string() + ":", 0),
              0u)
        << message;
    EXPECT_NE(message.find("\nlong.mp3 (ocupa 2 GiB o mas)"), std::string::npos) << message;
    EXPECT_EQ(fs::file_size(folder_ / "long.mp3"), 3ull << 30);
    for (const std::string& name : badNames) {
        EXPECT_EQ(ReadFileBytes(folder_ / name), "bad name") << name;
        std::string shown = name;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 32) c = '?';
        EXPECT_NE(message.find("\n" + shown + " (su nombre lleva caracteres que no se pueden enviar"),
                  std::string::npos)
            << message;
    }
}

// When nothing was left to try, the run ends as with an empty folder, after
// the message.
TEST_F(UploadDictations, NothingSendableLeftEndsTheRunAfterTheMessage) {
    MakeFolder();
    std::ofstream(folder_ / "long.mp3").close();
    fs::resize_file(folder_ / "long.mp3", 2147483648ull);

    Run();

    EXPECT_TRUE(host_.balloons.empty());
    EXPECT_EQ(host_.closeCalls, 1);
    ASSERT_EQ(app_.messages.size(), 1u);
    EXPECT_NE(app_.messages[0].find("long.mp3 (ocupa 2 GiB o mas)"), std::string::npos) << app_.messages[0];
    EXPECT_TRUE(fs::exists(folder_ / "long.mp3"));
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(UploadDictations, ReadOnlyRecordingIsSentAndTheBatchGoesOn) {
    MakeFolder();
    WriteFileBytes(folder_ / "locked.mp3", "read only");
    WriteFileBytes(folder_ / "plain.mp3", "plain");
    fs::permissions(folder_ / "locked.mp3", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    Run();

    ExpectBalloon("El dictado ha sido guardado...", BalloonKind::Info);
    EXPECT_EQ(server_->Recording("reader7", "locked.mp3"), "read only");
    EXPECT_EQ(server_->Recording("reader7", "plain.mp3"), "plain");
    EXPECT_FALSE(fs::exists(folder_ / "plain.mp3"));
    // Windows refuses to delete a read-only file, so the next run sends it
    // again; on Linux the folder's permissions decide, and it goes.
    EXPECT_EQ(fs::exists(folder_ / "locked.mp3"), PathSeparator() == '\\');
    if (fs::exists(folder_ / "locked.mp3"))
        fs::permissions(folder_ / "locked.mp3", fs::perms::owner_write, fs::perm_options::add);
}

// A run killed while it sent leaves its chunk file in the account's chunk
// folder: the next batch removes such files, and only such files, while it
// holds that folder's lock; while another batch of the account holds it,
// they stay.
TEST_F(UploadDictations, StrayChunkFilesAreRemovedUnderTheChunkFolderLock) {
    MakeFolder();
    fs::create_directories(chunks_);
    const std::vector<std::string> strays{"1A2B.TMP", "f.tmp"};
    const std::vector<std::string> others{"12345.TMP", "notes.txt", "1A2B.TMP.bak"};
    const auto place = [&] {
        for (const auto* names : {&strays, &others})
            for (const std::string& name : *names) WriteFileBytes(chunks_ / name, "fragment");
        WriteFileBytes(folder_ / "rec01.mp3", "dictation");
    };

    place();
    {
        LockHolder otherBatch(chunks_.string());
        Run();
    }
    EXPECT_EQ(server_->Recording("reader7", "rec01.mp3"), "dictation");
    for (const auto* names : {&strays, &others})
        for (const std::string& name : *names) EXPECT_TRUE(fs::exists(chunks_ / name)) << name;

    place();
    Run();
    for (const std::string& name : strays) EXPECT_FALSE(fs::exists(chunks_ / name)) << name;
    for (const std::string& name : others) EXPECT_EQ(ReadFileBytes(chunks_ / name), "fragment") << name;
    EXPECT_FALSE(fs::exists(folder_ / "rec01.mp3"));
}

}  // namespace
}  // namespace vask::test
