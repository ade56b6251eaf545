#include "platform/link_scheme.h"

#include <windows.h>

#include <string>

#include "platform/report_rules.h"
#include "platform/win32/scoped_handle.h"

namespace vask {
namespace {

// The key, made where it is missing; none when it cannot be opened.
ScopedKey CreateKey(HKEY parent, const char* subKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return ScopedKey();
    return ScopedKey(key);
}

// Writes text as the key's value of that name ("" the default value); a key
// that could not be opened fails the same way as a refused write.
void WriteValue(const ScopedKey& key, const char* name, const std::string& text) {
    const DWORD size = static_cast<DWORD>(text.size() + 1);  // with the terminating zero
    if (!key.valid() || RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       size) != ERROR_SUCCESS)
        throw RegistrationWriteError(name);
}

}  // namespace

void RegisterLinkScheme() {
    const std::string program = ProgramToRegister();
    const ScopedKey scheme = CreateKey(HKEY_CLASSES_ROOT, "vask");
    WriteValue(scheme, "", "URL:vask viewer protocol");
    const ScopedKey command = CreateKey(scheme.get(), "shell\\open\\command");
    WriteValue(command, "", "\"" + program + "\" %1 %2");
    // The icon that Windows shows for the scheme: "path,index".
    const ScopedKey icon = CreateKey(scheme.get(), "DefaultIcon");
    WriteValue(icon, "", program + ",0");
    // Windows launches a scheme's handler only when its key carries this
    // empty value. Written last, so that the scheme is never launchable
    // without its command.
    WriteValue(scheme, "URL Protocol", "");
}

}  // namespace vask
