// A small https server on the loopback address for download tests: a
// certificate made with the openssl command for 127.0.0.1, a free port, one
// connection at a time on its own thread, and a handler that decides each
// answer. It counts connections, so a test can tell that none was made.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavo::testing {

class TlsTestServer {
public:
    struct Request {
        std::string target; // path and query, as sent
        std::map<std::string, std::string> headers; // names in lower case
    };
    struct Response {
        int status = 200;
        std::string body;
        std::string location; // for a redirect
        bool stall = false; // answer nothing until the client gives up
    };
    using Handler = std::function<Response(const Request&)>;

    explicit TlsTestServer(Handler handler);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    bool ready() const { return ready_; }
    int port() const { return port_; }
    // The certificate to trust (PEM).
    const std::string& certificateFile() const { return certificate_; }
    // "https://127.0.0.1:<port><path>" (or another scheme).
    std::wstring Url(const std::string& path, const char* scheme = "https") const;
    int connections() const { return connections_; }
    std::vector<Request> requests() const;

    // The download settings that allow this server only and trust its
    // certificate, with the caps given; removed again at destruction.
    void AllowDownloads(unsigned maxBytes = 0, unsigned timeoutSeconds = 5) const;

private:
    void Serve();
    void Answer(int client);

    Handler handler_;
    std::string folder_;
    std::string certificate_;
    std::string key_;
    int listener_ = -1;
    int port_ = 0;
    bool ready_ = false;
    void* context_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// Removes the download settings (tests that set them call it at the end).
void ResetDownloadSettings();

// The ".dat" files left in the private download folder.
std::size_t DownloadFilesLeft();

} // namespace kavo::testing
