// libcurl's functions as this program calls them, loaded from the shared library at the first
// call. A program that never fetches a page (a saved page, a list, --help) then never maps
// libcurl nor the thirty-odd libraries it pulls in, which cost more start-up time than the whole
// scan of a small page. The library is loaded once, all of its functions or none: when it or one
// of them is missing, every call fails the way libcurl reports failure (a null handle or an
// error code), and curl_easy_strerror() says why.
#include <curl/curl.h>
#include <curl/options.h>
#include <dlfcn.h>

#include <cstdarg>
#include <string>

namespace {

// Reads the value that follows an option as the type of the option's number range, as
// libcurl's own headers define them, and hands it to `set`.
template <class Set>
auto passOption(int option, va_list values, Set set) {
    if (option < CURLOPTTYPE_OBJECTPOINT) return set(va_arg(values, long));
    if (option < CURLOPTTYPE_FUNCTIONPOINT) return set(va_arg(values, void*));
    if (option < CURLOPTTYPE_OFF_T) return set(va_arg(values, void (*)()));
    if (option < CURLOPTTYPE_BLOB) return set(va_arg(values, curl_off_t));
    return set(va_arg(values, void*));
}

// The soname of the library the build was compiled against.
constexpr const char* kLibraryName = "libcurl.so.4";

struct CurlFunctions {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_option_by_id) easy_option_by_id;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_setopt) multi_setopt;
};

struct LoadedCurl {
    CurlFunctions functions{};
    bool loaded = false;
    std::string failure;  // why it is not loaded
};

template <class Function>
bool resolve(void* library, const char* name, Function& function, std::string& failure) {
    // dlsym hands back an object pointer; POSIX guarantees it converts to a function pointer.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr) failure = std::string("libcurl has no ") + name;
    return function != nullptr;
}

LoadedCurl load() {
    LoadedCurl curl;
    // Kept open for the life of the process: handles may live until exit.
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        curl.failure = std::string("cannot load ") + kLibraryName + ": " + (why ? why : "unknown");
        return curl;
    }
    CurlFunctions& f = curl.functions;
    curl.loaded =
        resolve(library, "curl_global_init", f.global_init, curl.failure) &&
        resolve(library, "curl_easy_init", f.easy_init, curl.failure) &&
        resolve(library, "curl_easy_cleanup", f.easy_cleanup, curl.failure) &&
        resolve(library, "curl_easy_setopt", f.easy_setopt, curl.failure) &&
        resolve(library, "curl_easy_getinfo", f.easy_getinfo, curl.failure) &&
        resolve(library, "curl_easy_strerror", f.easy_strerror, curl.failure) &&
        resolve(library, "curl_easy_option_by_id", f.easy_option_by_id, curl.failure) &&
        resolve(library, "curl_multi_init", f.multi_init, curl.failure) &&
        resolve(library, "curl_multi_cleanup", f.multi_cleanup, curl.failure) &&
        resolve(library, "curl_multi_add_handle", f.multi_add_handle, curl.failure) &&
        resolve(library, "curl_multi_remove_handle", f.multi_remove_handle, curl.failure) &&
        resolve(library, "curl_multi_perform", f.multi_perform, curl.failure) &&
        resolve(library, "curl_multi_poll", f.multi_poll, curl.failure) &&
        resolve(library, "curl_multi_wakeup", f.multi_wakeup, curl.failure) &&
        resolve(library, "curl_multi_info_read", f.multi_info_read, curl.failure) &&
        resolve(library, "curl_multi_setopt", f.multi_setopt, curl.failure);
    if (!curl.loaded) ::dlclose(library);
    return curl;
}

const LoadedCurl& loaded() {
    static const LoadedCurl once = load();
    return once;
}

// Null when the library or one of its functions could not be loaded.
const CurlFunctions* curl() { return loaded().loaded ? &loaded().functions : nullptr; }

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    return curl() ? curl()->global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() { return curl() ? curl()->easy_init() : nullptr; }

void curl_easy_cleanup(CURL* handle) {
    if (handle != nullptr && curl()) curl()->easy_cleanup(handle);
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!curl()) return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, option);
    const CURLcode code = passOption(
        option, values, [&](auto value) { return curl()->easy_setopt(handle, option, value); });
    va_end(values);
    return code;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!curl()) return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, info);
    const CURLcode code = curl()->easy_getinfo(handle, info, va_arg(values, void*));
    va_end(values);
    return code;
}

const char* curl_easy_strerror(CURLcode code) {
    return curl() ? curl()->easy_strerror(code) : loaded().failure.c_str();
}

const struct curl_easyoption* curl_easy_option_by_id(CURLoption option) {
    return curl() ? curl()->easy_option_by_id(option) : nullptr;
}

CURLM* curl_multi_init() { return curl() ? curl()->multi_init() : nullptr; }

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return curl() ? curl()->multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    return curl() ? curl()->multi_add_handle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    return curl() ? curl()->multi_remove_handle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return curl() ? curl()->multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd fds[], unsigned int count, int ms,
                          int* ready) {
    return curl() ? curl()->multi_poll(multi, fds, count, ms, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    return curl() ? curl()->multi_wakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    return curl() ? curl()->multi_info_read(multi, queued) : nullptr;
}

// Multi options take their value's type from the same number ranges as easy ones.
CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    if (!curl()) return CURLM_INTERNAL_ERROR;
    va_list values;
    va_start(values, option);
    const CURLMcode code = passOption(
        option, values, [&](auto value) { return curl()->multi_setopt(multi, option, value); });
    va_end(values);
    return code;
}

}  // extern "C"
