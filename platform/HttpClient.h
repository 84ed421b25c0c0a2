// HTTP GET over HTTPS for the update check and the first-run notice: an interface that tests
// replace, and the libcurl client the program uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

/// Fetches a web address. Implemented by the libcurl client; tests record the calls.
class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    /// The body of the answer to a GET of url, as bytes; nullopt on any failure (no
    /// connection, certificate, time-out, HTTP error status, answer too large).
    virtual std::optional<std::string> Get(const std::string& url) = 0;
};

/// The program's HTTP client (libcurl): HTTPS only, also for redirects; certificates and host
/// names always verified; the proxy from the usual environment variables (https_proxy,
/// no_proxy); caches told not to answer; bounded in time and in the size of the answer. The
/// environment variable CURL_CA_BUNDLE, when set, names the one file of trusted certificate
/// authorities in place of the system's.
class CurlHttpClient : public IHttpClient {
public:
    /// Largest answer that is read; a longer one fails the request.
    static constexpr size_t kMaxAnswerBytes = 64 * 1024;
    /// Longest wait for the connection (name look-up included), and for the whole request.
    static constexpr long kConnectTimeoutMs = 3000;
    static constexpr long kTotalTimeoutMs = 5000;

    /// userAgent is sent with every request.
    explicit CurlHttpClient(std::string userAgent);

    std::optional<std::string> Get(const std::string& url) override;

private:
    std::string userAgent_;
};
