/*
 * Reads the AllowedServers text from the machine's registry policy. A missing key or value gives a
 * default PolicySource, while a failed read or a wrong type gives Unreadable with the problem, so
 * that a failure is not mistaken for the absence of a policy.
 */
#include "platform/policy_source.h"

#include <windows.h>

#include <string>

#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"

namespace vask {
namespace {

const char kPolicyKey[] = "SOFTWARE\\Policies\\vask";
const char kWhere[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\vask\\AllowedServers";

PolicySource Unreadable(const std::string& reason) {
    return {PolicySource::Form::Unreadable, "", kWhere, PolicySource::Problem::SystemError, reason};
}

}  // namespace

// Only the value AllowedServers is the policy: a key without it, as policy
// tools leave behind, restricts nothing.
PolicySource ReadPolicySource() {
    HKEY opened = nullptr;
    const LONG opening = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPolicyKey, 0, KEY_QUERY_VALUE, &opened);
    if (opening == ERROR_FILE_NOT_FOUND) return PolicySource();
    if (opening != ERROR_SUCCESS) return Unreadable(SystemErrorText(opening));
    const ScopedKey key(opened);

    std::string data(256, '\0');
    for (;;) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG status =
            RegQueryValueExA(key.get(), "AllowedServers", nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
        if (status == ERROR_FILE_NOT_FOUND) return PolicySource();
        // A value longer than the buffer reports the size it needs: 700 bytes grow data from 256
        // to 700, if kLargestPolicy allows, and the query runs again. Each retry must enlarge the
        // buffer, so the loop ends; a value above the limit falls through to Unreadable.
        if (status == ERROR_MORE_DATA && size > data.size() && size <= kLargestPolicy) {
            data.resize(size);
            continue;
        }
        if (status != ERROR_SUCCESS) return Unreadable(SystemErrorText(status));
        if (type != REG_SZ) return {PolicySource::Form::Unreadable, "", kWhere, PolicySource::Problem::NotAString, ""};
        data.resize(size);
        // The stored text may or may not end in its terminating zero.
        while (!data.empty() && data.back() == '\0') data.pop_back();
        return {PolicySource::Form::AllowedServers, data, kWhere, PolicySource::Problem::SystemError, ""};
    }
}

}  // namespace vask
