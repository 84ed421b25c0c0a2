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
