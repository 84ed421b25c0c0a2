/*
 * Fetches the body of an HTTPS address with libcurl, as the one implementation of
 * IHttpClient::Get. Each call sets up libcurl once per process, makes its own easy handle and
 * header list, both freed by unique_ptr deleters on every return path, and applies all options
 * through one lambda that stops at the first refusal. The body streams into a local string through
 * AppendAnswer, which caps it at kMaxAnswerBytes. A refused option, a failed transfer, an HTTP
 * error status or an oversized answer all give nullopt.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Appends received bytes to the answer; refusing bytes beyond the limit makes libcurl abort.
size_t AppendAnswer(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<std::string*>(user);
    size_t bytes = size * count;
    // Written as a subtraction so that size plus bytes cannot overflow; answer never exceeds the
    // limit. Example: with 65,000 bytes held, a 1,000-byte chunk exceeds the 536 left, so 0 is
    // returned and the transfer ends with a write error.
    if (bytes > CurlHttpClient::kMaxAnswerBytes - answer->size()) return 0;
    answer->append(data, bytes);
    return bytes;
}

void InitCurlOnce() {
    static std::once_flag once;
    // curl_global_init must not run twice at once; call_once lets concurrent first calls share one
    // initialisation.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string userAgent) : userAgent_(std::move(userAgent)) {}

std::optional<std::string> CurlHttpClient::Get(const std::string& url) {
    InitCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) return std::nullopt;
    CURL* curl = handle.get();

    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    std::unique_ptr<curl_slist, HeaderListDeleter> headerList(headers);
    // headers is already owned here, so returning early on a failed second append still frees the
    // first node.
    if (!headers || !curl_slist_append(headers, "Pragma: no-cache")) return std::nullopt;

    std::string answer;
    // Every option must take; a libcurl that refuses one (an old one without the protocol
    // lists, say) must not send the request with less protection than intended.
    CURLcode rc = CURLE_OK;
    // rc keeps the first failure, and every later option is skipped.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(curl, option, value);
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_HTTPGET, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
    set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
    set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#endif
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 3L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // With CAPATH cleared, only the named bundle is trusted, not the system folder as well.
    if (const char* caFile = std::getenv("CURL_CA_BUNDLE"); caFile && *caFile) {
        set(CURLOPT_CAINFO, caFile);
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_USERAGENT, userAgent_.c_str());
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    set(CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    set(CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM, safe beside other threads
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
    set(CURLOPT_WRITEFUNCTION, &AppendAnswer);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&answer));
    if (rc != CURLE_OK) return std::nullopt;

    // Because of FAILONERROR, a status of 400 or more also lands here.
    if (curl_easy_perform(curl) != CURLE_OK) return std::nullopt;
    return answer;
}
