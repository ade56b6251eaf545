// The Windows program: the application object, the main form and the message
// loop. Everything the program does happens in the form's handlers.
#include <windows.h>

#include <exception>

#include "app/form1.h"
#include "app/pending_recordings.h"
#include "app/program_arguments.h"
#include "platform/logon_run_policy.h"
#include "platform/report_rules.h"
#include "platform/system.h"
#include "program/win32/application.h"
#include "program/win32/form_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    try {
        // The report of what waits, and a logon run turned off or with nothing
        // to send, need no window or icon.
        const vask::RunKind kind = vask::RunKindOf(vask::CommandLineArgument1());
        if (kind == vask::RunKind::Pending) return vask::ListPendingRecordings();
        if (kind == vask::RunKind::SendPending && (vask::LogonRunTurnedOff() || !vask::LogonRunHasWork())) return 0;
        vask::Win32Application application(instance);
        vask::FormWindow window(application, instance);
        vask::TForm1 form(application, window);
        window.Create(form);
        // The platform shows the main form when the message loop starts.
        window.Show();
        return application.Run();
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, vask::ErrorReportText(e.what()).c_str(),
                    vask::ApplicationTitle(vask::ProgramPath()).c_str(), MB_OK | MB_ICONERROR);
        return 1;
    }
}
