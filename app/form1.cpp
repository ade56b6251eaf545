#include "app/form1.h"

#include <exception>
#include <optional>

#include "app/addresses.h"
#include "app/server_scripts.h"
#include "app/viewer_launch.h"
#include "base/failure_texts.h"
#include "base/user_texts.h"
#include "platform/events.h"
#include "platform/link_scheme.h"
#include "platform/policy_source.h"
#include "platform/process_launcher.h"
#include "platform/system.h"
#include "upload/dictation_watch.h"
#include "upload/upload_dictations.h"

namespace vask {
namespace {

constexpr std::uint16_t kShowNormal = 1;  // SW_SHOWNORMAL

// Arms Timer2 however the job is left, so that the program always ends.
class Timer2Guard {
public:
    explicit Timer2Guard(FormHost& host) : host_(host) {}
    ~Timer2Guard() { host_.SetTimer2Enabled(true); }
    Timer2Guard(const Timer2Guard&) = delete;
    Timer2Guard& operator=(const Timer2Guard&) = delete;

private:
    FormHost& host_;
};

}  // namespace

void TForm1::FormCreate() { host_.SetTimer1Enabled(true); }

void TForm1::FormShow() { host_.HideApplicationWindow(); }

void TForm1::Timer1Timer() {
    // Disabled first: message processing inside the job must not start it again.
    host_.SetTimer1Enabled(false);
    host_.HideMainForm();
    app_.ProcessMessages();
    const LaunchParams params = ParseLaunchLink(CommandLineArgument1());

    std::string error;
    {
        Timer2Guard guard(host_);
        try {
            if (!params.hasPath)
                RegisterScheme();
            else
                OpenViewerAndUpload(params);
            return;
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = kUnknownError;
        }
    }
    // Timer2 is armed before the report: the program ends 3000 ms after the
    // job even while the box is still open.
    app_.ShowException(error);
}

void TForm1::Timer2Timer() { host_.Close(); }

void TForm1::RegisterScheme() {
    try {
        RegisterLinkScheme();
    } catch (const std::exception& e) {
        events::RegistrationFailed(e.what());
        throw;
    }
    events::RegistrationWritten(ProgramPath());
}

void TForm1::OpenViewerAndUpload(const LaunchParams& params) {
    // Neither the viewer nor the upload may be sent anywhere but to a plain
    // http or https server, and with the administrator's list, to one it
    // names: a link that leads elsewhere opens nothing and sends nothing.
    policy_ = PolicyFromSource(ReadPolicySource());
    if (const std::optional<LinkRefusal> refusal = RefuseLink(policy_, params)) {
        if (policy_.state == ServerPolicy::State::Broken) events::PolicyBroken(policy_.where, policy_.problem);
        events::LinkRefused(refusal->value, refusal->why);
        app_.ShowMessage(refusal->message);
        return;
    }

    // Every recording of this account's that appears or changes while the
    // viewer is open is this run's: it is noted as its user's and server's,
    // at each wait step and once more after the viewer exits.
    // The watch ends before the batch: the run's viewer is no longer open.
    const std::string serverBase = ServerBase(params);
    {
        DictationWatch watch(DictationFolder(ProgramDirectory()), params.userid, serverBase);
        // Neither the viewer's exit code nor a failed start stops the way to the batch.
        const std::string viewer = ViewerPath(ProgramDirectory());
        ShellExecAndWait("open", viewer, ViewerParameters(FileListAddress(params)), "", kShowNormal, true,
                         ViewerLaunchReport(viewer, [&watch] { watch.Step(); }));
        watch.Step();
        watchError_ = watch.Error();
    }
    UploadDictations(serverBase, params.userid);
}

void TForm1::UploadDictations(const std::string& serverBase, const std::string& userId) {
    UploadDictationsParams batch;
    batch.folder = DictationFolder(ProgramDirectory());
    batch.serverBase = serverBase;
    batch.uploadUrl = serverBase + kUploadScript;
    batch.userId = userId;
    // A redirect of an upload must lead where a link could.
    const ServerPolicy& policy = policy_;
    batch.redirectCheck = [&policy](const std::string& scheme, const std::string& host, int port) {
        return RedirectRefusal(policy, scheme, host, port);
    };
    batch.watchError = watchError_;
    vask::UploadDictations(batch, app_, host_);
}

}  // namespace vask
