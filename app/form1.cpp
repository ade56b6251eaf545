#include "app/form1.h"

#include <exception>
#include <optional>

#include "app/addresses.h"
#include "app/program_arguments.h"
#include "app/viewer_launch.h"
#include "base/failure_texts.h"
#include "base/user_texts.h"
#include "platform/events.h"
#include "platform/link_scheme.h"
#include "platform/policy_source.h"
#include "platform/process_launcher.h"
#include "platform/system.h"
#include "upload/dictation_watch.h"

namespace vask {
namespace {

constexpr std::uint16_t kShowNormal = 1;  // SW_SHOWNORMAL

// Arms Timer2 however the job is left, so that the program always ends;
// a run that waits to try its batch again ends later, by itself.
class Timer2Guard {
public:
    Timer2Guard(FormHost& host, const TForm1& form) : host_(host), form_(form) {}
    ~Timer2Guard() {
        if (!form_.Waiting()) host_.SetTimer2Enabled(true);
    }
    Timer2Guard(const Timer2Guard&) = delete;
    Timer2Guard& operator=(const Timer2Guard&) = delete;

private:
    FormHost& host_;
    const TForm1& form_;
};

}  // namespace

TForm1::TForm1(Application& application, FormHost& host)
    : app_(application),
      host_(host),
      now_([] { return RetrySchedule::Clock::now(); }),
      dictationFolder_(DictationFolder(ProgramDirectory())) {}

TForm1::~TForm1() = default;

void TForm1::FormCreate() { host_.SetTimer1Enabled(true); }

void TForm1::FormShow() { host_.HideApplicationWindow(); }

void TForm1::Timer1Timer() {
    // Disabled first: message processing inside the job must not start it again.
    host_.SetTimer1Enabled(false);
    host_.HideMainForm();
    app_.ProcessMessages();
    const std::string argument1 = CommandLineArgument1();
    const LaunchParams params = ParseLaunchLink(argument1);

    std::string error;
    {
        Timer2Guard guard(host_, *this);
        try {
            if (RunKindOf(argument1) == RunKind::SendPending)
                SendPending();
            else if (!params.hasPath)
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
        DictationWatch watch(dictationFolder_, params.userid, serverBase);
        // Neither the viewer's exit code nor a failed start stops the way to the batch.
        const std::string viewer = ViewerPath(ProgramDirectory());
        ShellExecAndWait("open", viewer, ViewerParameters(FileListAddress(params)), "", kShowNormal, true,
                         ViewerLaunchReport(viewer, [&watch] { watch.Step(); }));
        watch.Step();
        watchError_ = watch.Error();
        viewerWindow_ = watch.Window();
    }
    UploadDictations(serverBase, params.userid);
}

}  // namespace vask
