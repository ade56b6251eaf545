#include "upload/left_recordings.h"

namespace vask {
namespace {

bool ControlByte(unsigned char c) { return c < 32 || c == 127; }

// A name as the message shows it: control bytes would break the message's
// lines (or, headless, its one line), so they show as "?".
std::string ShownName(const std::string& name) {
    std::string shown = name;
    for (char& c : shown)
        if (ControlByte(static_cast<unsigned char>(c))) c = '?';
    return shown;
}

std::string ReasonText(const LeftRecording& left) {
    switch (left.reason) {
        case StayReason::TooLarge:
            return "ocupa 2 GiB o mas";
        case StayReason::Unreadable:
            return "no se puede leer: " + left.detail;
        case StayReason::NameCannotTravel:
            return "su nombre lleva caracteres que no se pueden enviar; cambiele el nombre";
        case StayReason::OtherAccount:
            return "es de otra cuenta del equipo, que lo envia ella misma";
        case StayReason::MoreThanOneLink:
            return "tiene mas de un nombre en el disco";
        case StayReason::Link:
            return "es un enlace";
        case StayReason::BeingWritten:
            return "otro programa lo esta escribiendo; se envia la proxima vez";
        case StayReason::WriterArrived:
            return "otro programa empezo a escribirlo durante el envio; se envia la proxima vez";
        case StayReason::WaitsForItsServer:
            return "lo grabo un radiologo de otro servidor; espera a un envio a " + left.detail;
        case StayReason::LeftForItsViewer:
            return "lo esta grabando otro visor abierto; lo envia el envio de ese visor";
        case StayReason::Ambiguous:
            return "estaban abiertos dos visores de radiologos distintos y pudo grabarlo cualquiera de ellos; no se "
                   "envia solo: cambiele el nombre para enviarlo con el proximo envio";
    }
    return left.detail;
}

}  // namespace

bool NameCanTravel(const std::string& name) {
    for (const char c : name)
        if (ControlByte(static_cast<unsigned char>(c)) || c == '"' || c == '\\') return false;
    return true;
}

std::string LeftRecordingsMessage(const std::string& folder, const std::vector<LeftRecording>& left,
                                  const UncheckedRecording& unchecked) {
    std::string text;
    if (!left.empty()) {
        text = "Estos dictados no se han enviado y siguen en la carpeta " + folder + ":";
        for (const LeftRecording& entry : left) text += "\n" + ShownName(entry.name) + " (" + ReasonText(entry) + ")";
    }
    const auto say = [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
    if (!unchecked.writers.empty())
        say("No se ha podido comprobar si otro programa sigue escribiendo los dictados (" + unchecked.writers +
            "); se han enviado igualmente.");
    if (!unchecked.owner.empty())
        say("No se ha podido comprobar de que cuenta son los dictados (" + unchecked.owner +
            "); se han enviado igualmente.");
    return text;
}

std::string LeftRecordingLogReason(const LeftRecording& left) {
    switch (left.reason) {
        case StayReason::TooLarge: return "it holds 2 GiB or more";
        case StayReason::Unreadable: return "it cannot be read: " + left.detail;
        case StayReason::NameCannotTravel: return "its name holds bytes a request cannot carry";
        case StayReason::OtherAccount: return "another account owns it";
        case StayReason::MoreThanOneLink: return "it has more than one name on the disk";
        case StayReason::Link: return "it is a link";
        case StayReason::BeingWritten: return "another program has it open for writing";
        case StayReason::WriterArrived: return "another program opened it for writing while it was sent";
        case StayReason::WaitsForItsServer: return "it was recorded for another server: " + left.detail;
        case StayReason::LeftForItsViewer: return "it appeared while another run's viewer is open";
        case StayReason::Ambiguous: return "viewers of two different users were open when it was made";
    }
    return "it stays";
}

}  // namespace vask
