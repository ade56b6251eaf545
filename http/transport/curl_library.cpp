// libcurl, loaded when the first HTTP client is made rather than when the
// program starts: libcurl brings some thirty libraries of its own (TLS, SSH,
// LDAP, Kerberos, ...), and loading them before the viewer starts would keep
// the user waiting for it. The functions the transport calls are defined
// here, each handing on to libcurl's own.
//
// Without libcurl every call fails as libcurl fails for want of memory, and
// a request fails with kTransportNoSession.
#define CURL_DISABLE_TYPECHECK  // the definitions below take the plain prototypes
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

// The library of the ABI the transport is built for.
constexpr const char* kLibrary = "libcurl.so.4";

// Loaded once, never unloaded: a request given up by its client may still
// be inside libcurl while the process ends.
void* Library() {
    static void* const library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return library;
}

template <typename Function>
Function* Find(const char* name) {
    void* const library = Library();
    return library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
}

// The real function of that name, looked up once.
#define VASK_CURL_FUNCTION(name) \
    static auto* const real = Find<decltype(name)>(#name)

using GenericFunction = void (*)();

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    VASK_CURL_FUNCTION(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    VASK_CURL_FUNCTION(curl_easy_init);
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    VASK_CURL_FUNCTION(curl_easy_cleanup);
    if (real) real(curl);
}

void curl_easy_reset(CURL* curl) {
    VASK_CURL_FUNCTION(curl_easy_reset);
    if (real) real(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
    VASK_CURL_FUNCTION(curl_easy_perform);
    return real ? real(curl) : CURLE_FAILED_INIT;
}

// Every option takes one value, whose type the option's number range tells.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    VASK_CURL_FUNCTION(curl_easy_setopt);
    if (!real) return CURLE_FAILED_INIT;
    va_list value;
    va_start(value, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(value, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(curl, option, va_arg(value, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(curl, option, va_arg(value, GenericFunction));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(value, curl_off_t));
    else
        result = real(curl, option, va_arg(value, void*));
    va_end(value);
    return result;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    VASK_CURL_FUNCTION(curl_easy_getinfo);
    if (!real) return CURLE_FAILED_INIT;
    va_list value;
    va_start(value, info);
    const CURLcode result = real(curl, info, va_arg(value, void*));  // always where to put the answer
    va_end(value);
    return result;
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    VASK_CURL_FUNCTION(curl_slist_append);
    return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    VASK_CURL_FUNCTION(curl_slist_free_all);
    if (real) real(list);
}

CURLSH* curl_share_init() {
    VASK_CURL_FUNCTION(curl_share_init);
    return real ? real() : nullptr;
}

// CURLSHOPT_SHARE and _UNSHARE take a long, the lock functions a function,
// CURLSHOPT_USERDATA a pointer.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    VASK_CURL_FUNCTION(curl_share_setopt);
    if (!real) return CURLSHE_NOT_BUILT_IN;
    va_list value;
    va_start(value, option);
    CURLSHcode result;
    switch (option) {
        case CURLSHOPT_SHARE:
        case CURLSHOPT_UNSHARE: result = real(share, option, va_arg(value, long)); break;
        case CURLSHOPT_LOCKFUNC:
        case CURLSHOPT_UNLOCKFUNC: result = real(share, option, va_arg(value, GenericFunction)); break;
        default: result = real(share, option, va_arg(value, void*)); break;
    }
    va_end(value);
    return result;
}

}  // extern "C"
