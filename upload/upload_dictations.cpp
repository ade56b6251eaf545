#include <vector>

#include "app/addresses.h"
#include "app/form1.h"
#include "app/server_policy.h"
#include "platform/events.h"
#include "platform/system.h"
#include "platform/upload_lock.h"
#include "upload/upload_big_file.h"

namespace vask {
namespace {

// The wait for another process goes in steps; pending messages are
// processed between them, so the program's windows keep answering.
constexpr std::chrono::milliseconds kWaitStep(100);

}  // namespace

void TForm1::UploadDictations(const std::string& serverBase, const std::string& userId) {
    const std::string separator(1, PathSeparator());
    const std::string folder = DictationFolder(ProgramDirectory());
    // Recordings that can't be reached by any name the program's text holds
    // stay in the folder; the user hears of them once per run.
    std::vector<std::string> unreachable;
    const auto tellUnreachable = [&] {
        if (unreachable.empty()) return;
        std::string text = "No se pueden enviar estos dictados, porque el sistema no puede leer su nombre. "
                           "Siguen en la carpeta " + folder + "; cambieles el nombre para enviarlos:";
        for (const std::string& name : unreachable) text += "\n" + name;
        for (const std::string& name : unreachable)
            events::RecordingLeft(name, "the system cannot read its name in the program's text");
        app_.ShowMessage(text);
    };
    if (FindFiles(folder, kRecordingPattern, &unreachable).empty()) {
        tellUnreachable();
        host_.Close();
        return;
    }

    // One process at a time sends from the folder; the batch then takes
    // what the other one has left.
    UploadLock lock(folder);
    const auto waitStart = std::chrono::steady_clock::now();
    const auto giveUp = waitStart + uploadWaitLimit_;
    bool waited = false;
    while (!lock.TryFor(kWaitStep)) {
        waited = true;
        app_.ProcessMessages();
        if (std::chrono::steady_clock::now() >= giveUp) {
            events::LockGivenUp(folder, std::chrono::steady_clock::now() - waitStart);
            app_.ShowMessage("Otro vask sigue enviando los dictados de \"" + folder +
                             "\". Esta vez no se envia nada: los dictados quedan en el equipo para el proximo envio.");
            return;
        }
    }
    if (waited) events::LockWaited(folder, std::chrono::steady_clock::now() - waitStart);
    unreachable.clear();
    const std::vector<std::string> names = FindFiles(folder, kRecordingPattern, &unreachable);
    tellUnreachable();
    if (names.empty()) {
        host_.Close();
        return;
    }

    const std::string uploadUrl = serverBase + "/vask/upload.php";
    const ServerPolicy& policy = policy_;
    const RedirectCheck redirectCheck = [&policy](const std::string& scheme, const std::string& host) {
        return RedirectRefusal(policy, scheme, host);
    };
    const std::string* failed = nullptr;
    for (const std::string& name : names) {
        if (!UploadBigFile(app_, folder + separator + name, uploadUrl, userId, UploadTimeouts(), redirectCheck)) {
            failed = &name;
            break;
        }
    }

    if (failed)
        host_.ShowTrayBalloon("Envio de archivo", "Ha fallado el envio del archivo " + *failed, BalloonKind::Error,
                              10);
    else
        host_.ShowTrayBalloon("Envio de archivo", "El dictado ha sido guardado...", BalloonKind::Info, 10);
    app_.ProcessMessages();
}

}  // namespace vask
