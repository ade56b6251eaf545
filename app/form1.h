#pragma once
// The main form's behaviour: its handlers and the job. The window, timers and
// tray icon themselves belong to the platform (FormHost).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launch_link.h"
#include "app/retry_schedule.h"
#include "app/server_policy.h"
#include "platform/desktop.h"
#include "upload/batch_outcome.h"
#include "app/waiting_runs.h"
#include "upload/open_viewers.h"

namespace vask {

class TForm1 {
public:
    TForm1(Application& application, FormHost& host);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void FormCreate();
    void FormShow();
    // The job: runs once, on the first tick of Timer1.
    void Timer1Timer();
    void Timer2Timer();

    // While recordings wait to be tried again: RetryTimer's tick and the tray
    // menu's "Enviar ahora" make the next attempt; "Salir" and the end of the
    // session end the run at once, which holds nothing between attempts.
    void RetryTimerTimer();
    void MenuSendNowClick();
    void MenuQuitClick();
    void SessionEnd();

    // Sends every pending dictation of the program's folder to the server and
    // tells the outcome in a balloon; closes the form when none was tried.
    // Waits first while another process sends from the same folder
    // (upload/dictation_batch); tells what became of it (app/batch_teller). When
    // recordings stay for a reason that waiting can cure, and no other run
    // of the account waits for that server, the run waits to try again
    // (StartWaiting), and the failure's message says when.
    void UploadDictations(const std::string& serverBase, const std::string& userId);

    // The clock the waits are measured by; tests set their own.
    void SetClock(std::function<RetrySchedule::Clock::time_point()> now) { now_ = std::move(now); }
    // Whether the run waits to try its batch again.
    bool Waiting() const { return waiting_; }
    // The folder where the viewer leaves the recordings: the program's own
    // (DictationFolder); tests choose one of their own.
    void SetDictationFolder(std::string folder) { dictationFolder_ = std::move(folder); }
    // How long a batch waits for another process's batch on the folder.
    void SetFolderWaitLimit(std::chrono::milliseconds limit) { folderWaitLimit_ = limit; }

private:
    // A waiting run that ends by itself: a balloon names how many of the
    // recordings it waited for stay, when any do. Whether it showed one.
    bool TellWhatStays();
    // A server the run sends to, with the user for recordings not noted as
    // anyone's ("" for the logon run, which sends noted recordings alone),
    // and its waiting run's entry when this run holds it.
    struct Target {
        std::string serverBase;
        std::string userId;
        bool notedOnly = false;
        std::unique_ptr<WaitingRunEntry> entry;
        std::vector<WaitingRecording> waiting;  // after its last batch
    };

    void RegisterScheme();
    void OpenViewerAndUpload(const LaunchParams& params);
    void SendPending();
    // Whether the policy in force lets the target's server have uploads.
    bool StillAllowed(const Target& target);
    BatchOutcome SendBatch(Target& target, bool first);
    // After the first batches or an attempt: waits for the next attempt, or
    // ends the run, 3000 ms after a balloon (Timer2) or at once.
    void AfterBatches(bool tried, bool inJob);
    void KeepTargetsThatWait();
    std::optional<RetrySchedule::Clock::time_point> NextAttempt(RetrySchedule::Clock::time_point now);
    void EndTheRun(bool tried, bool inJob);
    void WaitForTheNextAttempt(std::chrono::milliseconds delay);
    void EndWaiting();

    Application& app_;
    FormHost& host_;
    std::function<RetrySchedule::Clock::time_point()> now_;
    std::string dictationFolder_;
    std::chrono::milliseconds folderWaitLimit_ = std::chrono::minutes(10);
    // Why the run could not note who recorded the recordings its viewer
    // made ("" when it could); the batch's message says so.
    std::string watchError_;
    // When the run's viewer was open, for every batch of the run.
    std::optional<ViewerWindow> viewerWindow_;
    // The administrator's list, read once per job and again before each
    // attempt: redirects of the upload are checked against the same list as
    // the link.
    ServerPolicy policy_;

    std::vector<Target> targets_;
    // The recordings the run waited for when its latest attempt began.
    std::vector<std::string> waitedFor_;
    std::optional<RetrySchedule> schedule_;
    bool waiting_ = false;  // between attempts, RetryTimer running
    bool ending_ = false;   // the session ends: no further wait
};

}  // namespace vask
