#pragma once
// The main form's behaviour: its handlers and the job. The window, timers and
// tray icon themselves belong to the platform (FormHost).
#include <string>

#include "app/launch_link.h"
#include "app/server_policy.h"
#include "platform/desktop.h"

namespace vask {

class TForm1 {
public:
    TForm1(Application& application, FormHost& host) : app_(application), host_(host) {}

    void FormCreate();
    void FormShow();
    // The job: runs once, on the first tick of Timer1.
    void Timer1Timer();
    void Timer2Timer();

    // While recordings wait to be tried again: Timer3's tick and the tray
    // menu's "Enviar ahora" make the next attempt; "Salir" and the end of the
    // session end the run at once, which holds nothing between attempts.
    void Timer3Timer();
    void MenuSendNowClick();
    void MenuQuitClick();
    void SessionEnd();

    // Sends every pending dictation of the program's folder to the server and
    // tells the outcome in a balloon; closes the form when none is pending.
    // Waits first while another process sends from the same folder
    // (upload/upload_dictations).
    void UploadDictations(const std::string& serverBase, const std::string& userId);

private:
    void RegisterScheme();
    void OpenViewerAndUpload(const LaunchParams& params);

    // Ends a waiting run: nothing is held between attempts, so nothing is lost.
    void EndWaiting();

    Application& app_;
    FormHost& host_;
    bool waiting_ = false;  // between attempts, Timer3 running
    // Why the run could not note who recorded the recordings its viewer
    // made ("" when it could); the batch's message says so.
    std::string watchError_;
    // The administrator's list, read once per job: redirects of the upload
    // are checked against the same list as the link.
    ServerPolicy policy_;
};

}  // namespace vask
