#include <vector>

#include "app/form1.h"
#include "platform/system.h"
#include "upload/upload_big_file.h"

namespace vask {

void TForm1::UploadDictations(const std::string& serverBase, const std::string& userId) {
    const std::string separator(1, PathSeparator());
    const std::string folder = ProgramDirectory() + "cache" + separator + "Dictation";
    const std::vector<std::string> names = FindFiles(folder, "*.mp3");
    if (names.empty()) {
        host_.Close();
        return;
    }

    const std::string uploadUrl = serverBase + "/vask/upload.php";
    const std::string* failed = nullptr;
    for (const std::string& name : names) {
        if (!UploadBigFile(app_, folder + separator + name, uploadUrl, userId)) {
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
