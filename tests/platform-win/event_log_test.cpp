// The Windows event log: each event as ReportEventA gets it (type, ID and
// the fields as the one insertion string), and each ID's text as Event Viewer
// makes it, with FormatMessage from vask.exe's message table. Wine's event
// log keeps nothing to read back, so the call itself is where events are seen.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/viewer_launch.h"
#include "loopback_upload_server.h"
#include "platform/events.h"
#include "platform/process_launcher.h"
#include "platform/win32/event_log.h"
#include "platform/win32/scoped_handle.h"
#include "shell_box_user.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "upload/upload_big_file.h"
#include "upload_and_tell.h"

namespace vask {
namespace {

// One recorded call. The strings are copies, because the pointers handed to the recorder need not
// outlive the call.
struct Reported {
    WORD type;
    DWORD id;
    std::vector<std::string> strings;
};

// Guards `reported`, so that the recorder may be called on a thread other than the test's.
std::mutex reportedMutex;
std::vector<Reported> reported;

// Has the signature of ReportEventA and takes its place during these tests. It keeps the type, ID
// and insertion strings, ignores the log handle, category, user SID and raw data, and returns TRUE
// so that the caller sees a successful report.
BOOL WINAPI RecordReport(HANDLE, WORD type, WORD, DWORD id, PSID, WORD count, DWORD, LPCSTR* strings, LPVOID) {
    Reported event{type, id, {}};
    for (WORD i = 0; i < count; ++i) event.strings.push_back(strings[i]);
    std::lock_guard<std::mutex> lock(reportedMutex);
    reported.push_back(event);
    return TRUE;
}

// Puts the recorder in place before each test, empties the list of calls left by the one before,
// and takes the recorder out again afterwards.
class EventLog : public ::testing::Test {
protected:
    void SetUp() override {
        SetReportEventCall(&RecordReport);
        std::lock_guard<std::mutex> lock(reportedMutex);
        reported.clear();
    }
    void TearDown() override { SetReportEventCall(nullptr); }
    // Flushes first and takes the lock only then: the recorder needs the same mutex, so holding it
    // during the flush would keep pending events from being recorded. The result is a copy that
    // can be examined without the lock.
    std::vector<Reported> Written() {
        FlushEvents(std::chrono::seconds(10));
        std::lock_guard<std::mutex> lock(reportedMutex);
        return reported;
    }
};

TEST_F(EventLog, EachEventReachesTheLogWithItsTypeIdAndFields) {
    using std::chrono::milliseconds;
    // The calls stand in the same order as the table below, which is compared entry by entry. A
    // new event needs a line at the same place in both.
    events::LinkRefused("ftp:", "the protocol is not http: or https:");
    events::PolicyBroken("HKLM\\SOFTWARE\\Policies\\vask", "no \"host\"");
    events::ViewerStarted("C:\\vask\\bin\\vaskviewer.exe");
    events::ViewerNotStarted("C:\\vask\\bin\\vaskviewer.exe", "not found");
    events::RecordingSent("rec01.mp3", 150000, "pacs", "reader7", 4, milliseconds(1250));
    events::RecordingFailed("rec01.mp3", "pacs", "Disco lleno\r\nreintente");
    events::RecordingLeft("big.mp3", "2 GiB or more");
    events::RedirectRefused("elsewhere", "it is not among the servers the administrator allows");
    events::PossibleTampering("next.mp3", "it is a link");
    events::LockWaited("C:\\vask\\cache\\Dictation", milliseconds(300));
    events::LockGivenUp("C:\\vask\\cache\\Dictation", milliseconds(600000));
    events::RegistrationWritten("C:\\vask\\vask.exe");
    events::RegistrationFailed("access denied");

    const WORD info = EVENTLOG_INFORMATION_TYPE, warning = EVENTLOG_WARNING_TYPE, error = EVENTLOG_ERROR_TYPE;
    // The fields are escaped once by the event code and once more by the C++ literals here. In the
    // string itself a backslash is doubled, a quote gets a backslash before it, and CR and LF
    // become \x0D and \x0A, which keeps each event on one line. Durations appear as seconds with
    // three decimals: 1250 ms is "1.250".
    const std::vector<Reported> expected{
        {warning, 100, {"value=\"ftp:\" why=\"the protocol is not http: or https:\""}},
        {error, 101, {"where=\"HKLM\\\\SOFTWARE\\\\Policies\\\\vask\" why=\"no \\\"host\\\"\""}},
        {info, 110, {"program=\"C:\\\\vask\\\\bin\\\\vaskviewer.exe\""}},
        {error, 111, {"program=\"C:\\\\vask\\\\bin\\\\vaskviewer.exe\" why=\"not found\""}},
        {info, 200,
         {"file=\"rec01.mp3\" bytes=\"150000\" host=\"pacs\" user=\"reader7\" requests=\"4\" seconds=\"1.250\""}},
        {error, 201, {"file=\"rec01.mp3\" host=\"pacs\" message=\"Disco lleno\\x0D\\x0Areintente\""}},
        {warning, 202, {"file=\"big.mp3\" why=\"2 GiB or more\""}},
        {warning, 203, {"host=\"elsewhere\" why=\"it is not among the servers the administrator allows\""}},
        {warning, 206, {"file=\"next.mp3\" why=\"it is a link\""}},
        {info, 210, {"folder=\"C:\\\\vask\\\\cache\\\\Dictation\" seconds=\"0.300\""}},
        {warning, 211, {"folder=\"C:\\\\vask\\\\cache\\\\Dictation\" seconds=\"600.000\""}},
        {info, 300, {"program=\"C:\\\\vask\\\\vask.exe\""}},
        {error, 301, {"why=\"access denied\""}},
    };
    const std::vector<Reported> written = Written();
    // Stops the test on a wrong count, since the loop indexes both vectors by the same number.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(written[i].type, expected[i].type);
        EXPECT_EQ(written[i].id, expected[i].id);
        EXPECT_EQ(written[i].strings, expected[i].strings);
    }
}

TEST_F(EventLog, AViewerThatCannotStartIsReportedWithTheSystemsReason) {
    // The shell reports the missing file in a box of its own; a user presses OK.
    {
        test::ShellBoxUser user;
        const std::string missing = "C:\\no such folder\\vaskviewer.exe";
        // The last argument is what turns the failed start into an event; the -1 alone would leave
        // nothing in the log.
        EXPECT_EQ(ShellExecAndWait("open", missing, "", "", SW_SHOWNORMAL, true, ViewerLaunchReport(missing, {})), -1);
    }
    const std::vector<Reported> written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(written[0].id, 111u);
    ASSERT_EQ(written[0].strings.size(), 1u);
    // rfind with position 0 looks for the text at the very start only. The reason after why=" is
    // left open, because its wording is the system's.
    EXPECT_EQ(written[0].strings[0].rfind("program=\"C:\\\\no such folder\\\\vaskviewer.exe\" why=\"", 0), 0u)
        << written[0].strings[0];
    // Wine's shell leaves a reason of its own choosing (after its box, even
    // "Success."); Windows gives the system's text for the failure.
    EXPECT_NE(written[0].strings[0].substr(written[0].strings[0].size() - 7), "why=\"\"") << "no reason given";
}

// Whole uploads against a loopback server: what each outcome reports.
TEST_F(EventLog, UploadsReportTheirOutcome) {
    using test::Answer;
    using test::HttpReply;
    // Shared by two events of the redirected case: 203 gives it as its reason, and 201 repeats it
    // inside the message.
    const std::string refusal = "a 302 reply to a POST would send it again without its body";
    // Each case gives the server's reply by request number and the events expected in order. In
    // the accepted case the third request is answered "END" and the others "OK", which matches
    // requests="3" for the 70000 bytes.
    const struct {
        const char* what;
        std::function<Answer(int)> answer;
        std::vector<Reported> expected;  // seconds="..." of event 200 stands for any time
    } cases[] = {
        {"accepted",
         [](int number) { return Answer{test::Fault::None, HttpReply(number == 3 ? "END" : "OK")}; },
         {{EVENTLOG_INFORMATION_TYPE, 200,
           {"file=\"rec01.mp3\" bytes=\"70000\" host=\"127.0.0.1\" user=\"reader7\" requests=\"3\" seconds=\"\""}}}},
        {"refused", [](int) { return Answer{test::Fault::None, HttpReply("Disco lleno\r\nreintente")}; },
         {{EVENTLOG_ERROR_TYPE, 201,
           {"file=\"rec01.mp3\" host=\"127.0.0.1\" message=\"Disco lleno\\x0D\\x0Areintente\""}}}},
        {"redirected",
         [](int) {
             return Answer{test::Fault::None,
                           "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.2/vask/upload.php\r\nContent-Length: 0\r\n\r\n"};
         },
         {{EVENTLOG_WARNING_TYPE, 203, {"host=\"127.0.0.2\" why=\"" + refusal + "\""}},
          {EVENTLOG_ERROR_TYPE, 201,
           {"file=\"rec01.mp3\" host=\"127.0.0.1\" message=\"1 tiehttp error: Redirect to \\\"127.0.0.2\\\" refused: " +
            refusal + "\""}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // SetUp runs once for the whole test, so the loop has to drop the events of the case
            // before by itself.
            std::lock_guard<std::mutex> lock(reportedMutex);
            reported.clear();
        }
        test::TempDir folder;
        const std::string recording = folder.Write("rec01.mp3", std::string(70000, 'r'));
        test::LoopbackUploadServer server([&](int number, const std::string&) { return c.answer(number); });
        test::FakeApplication app;
        UploadAndTell(app, recording, server.UploadUrl(), "reader7");
        std::vector<Reported> written = Written();
        for (Reported& event : written)
            if (event.id == 200 && event.strings.size() == 1) {
                std::string& fields = event.strings[0];
                const std::size_t seconds = fields.find("seconds=\"");
                // Cuts the measured time out and keeps the quotes, so the event can be compared
                // with seconds="". The 9 skips seconds=" and the 10 also counts the closing quote:
                // for seconds="1.250", 15 characters long, 15 - 10 = 5 characters go. This relies
                // on seconds being the last field.
                if (seconds != std::string::npos) fields.erase(seconds + 9, fields.size() - seconds - 10);
            }
        ASSERT_EQ(written.size(), c.expected.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i].type, c.expected[i].type);
            EXPECT_EQ(written[i].id, c.expected[i].id);
            EXPECT_EQ(written[i].strings, c.expected[i].strings);
        }
    }
}

// Event Viewer's text of every event: the catalogue's text, the number, and
// the fields, from the message table in vask.exe.
TEST(EventMessages, EveryIdHasItsTextInTheProgramsMessageTable) {
    // Opened as data only: its resources can be read, but none of its code runs. The handle has to
    // stay open until the last FormatMessageA call, as the messages are read from it.
    const ScopedLibrary library(
        LoadLibraryExA(VASK_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    const HMODULE program = library.get();
    ASSERT_NE(program, nullptr) << "cannot open " << VASK_EXE;
    // Goes through the catalogue, so an event added there without a message in the program's table
    // fails here.
    for (const EventEntry& entry : EventCatalogue()) {
        const DWORD id = static_cast<DWORD>(entry.id);
        SCOPED_TRACE(id);
        const char* fields = "name=\"value\"";
        // With FORMAT_MESSAGE_ARGUMENT_ARRAY the arguments are an array of DWORD_PTR values and
        // not a real va_list, hence the two casts. The single entry is the one insertion string
        // that events are reported with.
        DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(fields)};
        char text[1024] = {};
        const DWORD size =
            FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, program, id,
                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text,
                           reinterpret_cast<va_list*>(arguments));
        // FormatMessageA returns 0 on failure, for instance when the table has no message with
        // this ID in US English.
        ASSERT_NE(size, 0u) << "no message " << id << ": error " << GetLastError();
        // The size leaves out the terminating null, so the comparison covers exactly the formatted
        // text, including the line break at its end. For ID 100 the expected text is the
        // catalogue's, then " (event 100): " and the fields.
        EXPECT_EQ(std::string(text, size),
                  std::string(entry.text) + " (event " + std::to_string(id) + "): name=\"value\"\r\n");
    }
}

}  // namespace
}  // namespace vask
