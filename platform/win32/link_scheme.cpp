#include "platform/link_scheme.h"

#include <windows.h>

#include <string>

#include "platform/report_rules.h"

namespace vask {
namespace {

// One open registry key, closed when it goes out of scope.
class RegistryKey {
public:
    RegistryKey(HKEY parent, const char* subKey) {
        if (RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~RegistryKey() {
        if (key_) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY get() const { return key_; }

    // Writes text as the key's value of that name ("" the default value); a
    // key that could not be opened fails the same way as a refused write.
    void WriteValue(const char* name, const std::string& text) const {
        const DWORD size = static_cast<DWORD>(text.size() + 1);  // with the terminating zero
        if (!key_ || RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size) !=
                         ERROR_SUCCESS)
            throw RegistrationWriteError(name);
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace

void RegisterLinkScheme() {
    const std::string program = ProgramToRegister();
    const RegistryKey scheme(HKEY_CLASSES_ROOT, "vask");
    scheme.WriteValue("", "URL:vask viewer protocol");
    const RegistryKey command(scheme.get(), "shell\\open\\command");
    command.WriteValue("", "\"" + program + "\" %1 %2");
    // The icon that Windows shows for the scheme: "path,index".
    const RegistryKey icon(scheme.get(), "DefaultIcon");
    icon.WriteValue("", program + ",0");
    // Windows launches a scheme's handler only when its key carries this
    // empty value. Written last, so that the scheme is never launchable
    // without its command.
    scheme.WriteValue("URL Protocol", "");
}

}  // namespace vask
