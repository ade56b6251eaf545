#pragma once
// The Spanish texts the user reads, in one place: the program's messages,
// balloons, tooltips and refusals, and `vask --pending`'s lines. Fixed texts
// are constants; a text with parts is a function that puts them in. The
// English of local file failures is base/failure_texts'; the HTTP client's
// errors are http/http_errors'; the main form's captions stand in its layout
// (app/form1_layout.h), which nobody sees.
#include <string>
#include <vector>

namespace vask::texts {

// The balloon at the end of a batch.
inline constexpr char kUploadBalloonTitle[] = "Envio de archivo";
inline constexpr char kUploadSaved[] = "El dictado ha sido guardado...";
std::string UploadFailed(const std::string& name);

// A run that waits to try its batch again: the sentence that the failure's
// message gains (the next attempt in so many seconds, counted from when the
// message is closed), the tray icon's tooltip and its menu while it waits
// (the next attempt at a time of day, "14:32"), and the tooltip while a
// batch sends (recording index of count, percent sent).
std::string RetryNotice(long long seconds);
std::string WaitingTip(int recordings, const std::string& at);
inline constexpr char kMenuSendNow[] = "Enviar ahora";
inline constexpr char kMenuQuit[] = "Salir";
std::string SendingTip(int index, int count, int percent);
// Without a display, the wait's line for scripts (English, after "vask: waiting: ").
std::string WaitingLine(int recordings, long long seconds);
// A waiting run that stops trying by itself (its hours are over, the
// administrator's list or a redirect refuses the server, or nothing left can
// be cured by waiting) while recordings it waited for are still there.
std::string WaitingGaveUp(int recordings);

// Why a recording waits for the next attempt (the reason of a waiting run).
std::string WaitsAfterFailure(const std::string& message);
inline constexpr char kWaitsFolderBusy[] = "otro vask estaba enviando los dictados de la carpeta";
std::string WaitsBehind(const std::string& failed);

// `vask --pending`: one line per recording of the account's that waits,
// with its size, its age ("2 h 05 min"), whom and which server it is noted
// for (or kPendingNotNoted) and why it waits.
std::string PendingLine(const std::string& name, long long bytes, const std::string& age,
                        const std::string& noted, const std::string& why);
std::string PendingNoted(const std::string& userId, const std::string& serverBase);
inline constexpr char kPendingNotNoted[] = "sin anotar";
std::string PendingAge(long long minutes);
std::string PendingNextAttempt(const std::string& why, const std::string& at);
inline constexpr char kPendingForALink[] = "nadie lo tiene anotado; lo envia el proximo enlace, con el usuario del enlace";
std::string PendingAccountFolderUnusable(const std::string& reason);
inline constexpr char kPendingNoRunWaits[] =
    "ningun vask lo esta intentando ahora; lo envia el proximo enlace a ese servidor o el proximo inicio de sesion";

// A link refused before anything starts: its protocol or its host.
std::string ProtocolRefused(const std::string& protocol);
std::string HostRefused(const std::string& host);
// A link refused by the administrator's server policy, found at where.
std::string PolicyCannotBeApplied(const std::string& where, const std::string& problem);
std::string HostNotAllowed(const std::string& host, const std::string& where);
std::string HostHttpsOnly(const std::string& host, const std::string& where, const std::string& protocol);

// What is wrong with a policy: the problem in PolicyCannotBeApplied.
std::string PolicyEntryNotAHost(const std::string& entry);
inline constexpr char kPolicyNamesNoServer[] = "AllowedServers no nombra ningun servidor";
std::string PolicyLineNotUnderstood(int number);
std::string PolicyLineRepeats(int number);
inline constexpr char kPolicyHasNoLine[] = "no tiene ninguna linea AllowedServers=";
std::string PolicyUnreadable(const std::string& reason);
// Why a policy can't be read (the reason in PolicyUnreadable).
inline constexpr char kPolicyNotAFile[] = "no es un archivo";
inline constexpr char kPolicyTooLarge[] = "demasiado grande";
inline constexpr char kPolicyNotAString[] = "no es un valor REG_SZ";

// The batch's messages.
std::string AnotherBatchSends(const std::string& folder);
std::string UnreadableNames(const std::string& folder, const std::vector<std::string>& names);
std::string AttributionFailed(const std::string& reason);
// The account's folder of records and locks can't be used: nothing is sent.
std::string AccountFolderUnusable(const std::string& folder, const std::string& reason);
// The message of the recordings left: its heading, then one line per
// recording, "name (reason)", then the checks that could not be made.
std::string LeftRecordingsHeading(const std::string& folder);
std::string LeftRecordingLine(const std::string& name, const std::string& reason);
std::string WritersUnchecked(const std::string& reason);

// Why a recording stays (the reason in LeftRecordingLine). Those ending in
// a blank are followed by the system's words or by the server's address.
inline constexpr char kStaysTooLarge[] = "ocupa 2 GiB o mas";
inline constexpr char kStaysUnreadable[] = "no se puede leer: ";
inline constexpr char kStaysNameCannotTravel[] = "su nombre lleva caracteres que no se pueden enviar; cambiele el nombre";
inline constexpr char kStaysOtherAccount[] = "es de otra cuenta del equipo, que lo envia ella misma";
inline constexpr char kStaysOwnerUnknown[] = "no se ha podido saber de que cuenta es: ";
inline constexpr char kStaysMoreThanOneLink[] = "tiene mas de un nombre en el disco";
inline constexpr char kStaysLink[] =
    "es un enlace, no un dictado; otra cuenta pudo dejarlo para captar un dictado: si su visor no pudo "
    "guardar con este nombre, grabe el dictado otra vez, y avise al servicio de informatica";
inline constexpr char kStaysFifo[] =
    "es una tuberia (FIFO), no un dictado; otra cuenta pudo dejarla para captar un dictado: si su visor no "
    "pudo guardar con este nombre, grabe el dictado otra vez, y avise al servicio de informatica";
inline constexpr char kStaysOtherAccountChangedIt[] =
    "es de otra cuenta del equipo y cambio mientras su visor estaba abierto: puede contener su dictado, que "
    "esa cuenta podria leer y enviar como suyo; no se envia: avise al servicio de informatica";
inline constexpr char kStaysBeingWritten[] = "otro programa lo esta escribiendo; se envia la proxima vez";
inline constexpr char kStaysWriterArrived[] = "otro programa empezo a escribirlo durante el envio; se envia la proxima vez";
inline constexpr char kStaysWaitsForItsServer[] = "lo grabo un radiologo de otro servidor; espera a un envio a ";
inline constexpr char kStaysLeftForItsViewer[] = "lo esta grabando otro visor abierto; lo envia el envio de ese visor";
inline constexpr char kStaysAmbiguous[] =
    "estaban abiertos dos visores de radiologos distintos y pudo grabarlo cualquiera de ellos; no se "
    "envia solo: cambiele el nombre para enviarlo con el proximo envio";
inline constexpr char kStaysIdentityUnknown[] =
    "el sistema no dice que archivo es, asi que no se sabe que radiologo lo grabo: ";
inline constexpr char kStaysSentButKept[] =
    "se ha enviado, pero otro programa lo abrio para escribir durante el envio; se envia otra vez la proxima vez";
inline constexpr char kStaysHidden[] =
    "un envio cortado lo dejo con este nombre oculto y no se le ha podido devolver el suyo; cambieselo a mano "
    "para enviarlo: ";
inline constexpr char kStaysSentNotDeleted[] =
    "se ha enviado, pero no se ha podido borrar del equipo; se envia otra vez la proxima vez: ";



}  // namespace vask::texts
