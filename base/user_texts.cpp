/*
 * Fills the variable parts into the sentences the user reads, nearly all Spanish, written in plain
 * ASCII without accents. Some functions give whole messages that end in a full stop; others give
 * fragments, in lower case and without a stop, that go into another function's text. A policy
 * problem goes into PolicyCannotBeApplied that way, and a reason for waiting into PendingLine.
 * Whoever changes a fragment has to read it inside the sentence around it.
 */
#include "base/user_texts.h"

#include "base/retry_limit.h"

namespace vask::texts {

std::string UploadFailed(const std::string& name) { return "Ha fallado el envio del archivo " + name; }

// Verb and noun change together: 1 gives "1 dictado sigue", 3 gives "3 dictados siguen".
std::string WaitingGaveUp(int recordings) {
    return "vask ha dejado de intentar el envio: " +
           (recordings == 1 ? std::string("1 dictado sigue") : std::to_string(recordings) + " dictados siguen") +
           " en el equipo y se envia con el proximo enlace o el proximo inicio de sesion";
}

// The hours come from kRetryLimitHours, so the promise to the user follows the limit when that
// constant changes.
std::string RetryNotice(long long seconds) {
    return "vask lo intentara de nuevo por si solo dentro de " + std::to_string(seconds) +
           " segundos y, si sigue sin poder, durante " + std::to_string(kRetryLimitHours) +
           " horas; no hace falta volver a abrir el enlace.";
}

// The time arrives as finished text: 2 and "14:32" give "vask: 2 dictados esperan para enviarse;
// proximo intento a las 14:32". Only 1 takes the singular, so 0 reads as a plural.
std::string WaitingTip(int recordings, const std::string& at) {
    const std::string count = std::to_string(recordings);
    return "vask: " + (recordings == 1 ? count + " dictado espera" : count + " dictados esperan") +
           " para enviarse; proximo intento a las " + at;
}

// The index is shown as given, so the first recording has to come as 1, not 0.
std::string SendingTip(int index, int count, int percent) {
    return "vask: enviando el dictado " + std::to_string(index) + " de " + std::to_string(count) + " (" +
           std::to_string(percent) + " %)";
}

std::string WaitingLine(int recordings, long long seconds) {
    // The parentheses are needed because + binds tighter than ?:, which would otherwise take the
    // whole sum as part of its condition.
    return std::to_string(recordings) + (recordings == 1 ? " recording" : " recordings") + ", next attempt in " +
           std::to_string(seconds) + " s";
}

std::string WaitsAfterFailure(const std::string& message) { return "el envio fallo: " + message; }

// For a recording that was not tried because an earlier one, named here, failed; the failed one
// itself gets WaitsAfterFailure.
std::string WaitsBehind(const std::string& failed) {
    return "antes fallo el envio de " + failed + " y no se llego a intentar";
}

// The reason comes straight after "espera porque", so it has to be a clause that can follow those
// words.
std::string PendingLine(const std::string& name, long long bytes, const std::string& age,
                        const std::string& noted, const std::string& why) {
    return name + ": " + std::to_string(bytes) + " bytes, grabado hace " + age + ", " + noted + "; espera porque " +
           why;
}

std::string PendingNoted(const std::string& userId, const std::string& serverBase) {
    return "anotado para " + userId + " en " + serverBase;
}

// Under an hour the minutes stand alone: 59 gives "59 min". From 60 on they are padded to two
// digits: 125 is 2 hours and rest 5, so "2 h 05 min". There is no unit above hours: 1500 gives "25
// h 00 min".
std::string PendingAge(long long minutes) {
    if (minutes < 60) return std::to_string(minutes) + " min";
    const long long hours = minutes / 60, rest = minutes % 60;
    return std::to_string(hours) + " h " + (rest < 10 ? "0" : "") + std::to_string(rest) + " min";
}

// The result is again a clause without a full stop, so it can serve as a reason in its turn.
std::string PendingNextAttempt(const std::string& why, const std::string& at) {
    return why + "; proximo intento a las " + at;
}

std::string ProtocolRefused(const std::string& protocol) {
    return "No se abre el enlace: el protocolo \"" + protocol +
           "\" del enlace no es http: ni https:. Los dictados quedan en el equipo.";
}

std::string HostRefused(const std::string& host) {
    return "No se abre el enlace: el servidor \"" + host +
           "\" del enlace no es un nombre de servidor ni una direccion IP. Los dictados quedan en el equipo.";
}

// The problem is a fragment from the functions below or a constant of the header; the full stop
// after it is added here. This text says that no link at all is opened, while HostNotAllowed and
// HostHttpsOnly refuse the one link.
std::string PolicyCannotBeApplied(const std::string& where, const std::string& problem) {
    return "La politica de servidores del administrador (" + where + ") no se puede aplicar: " + problem +
           ". No se abre ningun enlace.";
}

std::string HostNotAllowed(const std::string& host, const std::string& where) {
    return "El servidor \"" + host + "\" no esta entre los servidores permitidos por el administrador (" + where +
           "). No se abre el enlace.";
}

std::string HostHttpsOnly(const std::string& host, const std::string& where, const std::string& protocol) {
    return "El administrador solo permite el servidor \"" + host + "\" por https: (" + where +
           "), y el enlace pide el protocolo \"" + protocol + "\". No se abre el enlace.";
}

std::string PolicyEntryNotAHost(const std::string& entry) {
    return "\"" + entry + "\" no es un nombre de servidor ni una direccion IP";
}

std::string PolicyLineNotUnderstood(int number) {
    return "la linea " + std::to_string(number) + " no es un comentario ni una linea AllowedServers=";
}

std::string PolicyLineRepeats(int number) { return "la linea " + std::to_string(number) + " repite AllowedServers"; }

// Nests one level deeper: "no es un archivo" becomes "no se puede leer (no es un archivo)", which
// then goes into PolicyCannotBeApplied.
std::string PolicyUnreadable(const std::string& reason) { return "no se puede leer (" + reason + ")"; }

std::string AnotherBatchSends(const std::string& folder) {
    return "Otro vask sigue enviando los dictados de \"" + folder +
           "\". Esta vez no se envia nada: los dictados quedan en el equipo para el proximo envio.";
}

std::string UnreadableNames(const std::string& folder, const std::vector<std::string>& names) {
    std::string text = "No se pueden enviar estos dictados, porque el sistema no puede leer su nombre. "
                       "Siguen en la carpeta " + folder + "; cambieles el nombre para enviarlos:";
    // The line break goes before each name, so the message does not end in an empty line.
    for (const std::string& name : names) text += "\n" + name;
    return text;
}

std::string AttributionFailed(const std::string& reason) {
    return "No se ha podido saber que radiologo grabo los dictados nuevos (" + reason +
           "); se envian con el usuario del enlace.";
}

std::string AccountFolderUnusable(const std::string& folder, const std::string& reason) {
    return "No se ha enviado ningun dictado de \"" + folder +
           "\": vask no puede usar la carpeta de esta cuenta donde anota quien grabo cada dictado (" + reason +
           "). Los dictados quedan en el equipo y se envian cuando esa carpeta se pueda usar.";
}

// The fragment counterpart of AccountFolderUnusable: it names no recordings folder and has no
// closing full stop.
std::string PendingAccountFolderUnusable(const std::string& reason) {
    return "vask no puede usar la carpeta de esta cuenta donde anota quien grabo cada dictado (" + reason +
           "); no se envia nada hasta que se pueda usar";
}

std::string LeftRecordingsHeading(const std::string& folder) {
    return "Estos dictados no se han enviado y siguen en la carpeta " + folder + ":";
}

// Neither this line nor the heading holds a line break; the caller puts them between. A reason
// that ends in a blank needs its detail added before it comes here.
std::string LeftRecordingLine(const std::string& name, const std::string& reason) {
    return name + " (" + reason + ")";
}

std::string WritersUnchecked(const std::string& reason) {
    return "No se ha podido comprobar si otro programa sigue escribiendo los dictados (" + reason +
           "); se han enviado igualmente.";
}

}  // namespace vask::texts
