/*
 * Answers HTTPS requests on the loopback address from one background thread. The constructor makes
 * a key and certificate, binds a port and starts the thread last; a step that fails returns early
 * with ready() still false. Serve waits for connections and passes each to Answer, which does the
 * handshake, reads and records the request and sends what the handler decides. The threads share
 * the stop flag and connection count as atomics and the request list under a mutex.
 */
#include "support/TlsTestServer.h"

#include "com/registry.h"
#include "toolrunner/Download.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kavo::testing {
namespace {

// The longest a poll waits before its loop looks at the stop flag again.
constexpr int kPollMilliseconds = 20;

void SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Reads the request head; false when the client went away or the server
// stops first.
bool ReadHead(SSL* ssl, const std::atomic<bool>& stop, std::string& head)
{
    char buffer[1024];
    // The head may arrive in pieces, so reads are joined until the blank line shows up. The size
    // limit ends the loop for a client that never sends one.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stop) {
        const int n = SSL_read(ssl, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return head.find("\r\n\r\n") != std::string::npos;
}

TlsTestServer::Request ParseHead(const std::string& head)
{
    TlsTestServer::Request request;
    const std::size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const std::size_t a = first.find(' ');
    const std::size_t b = first.find(' ', a + 1);
    // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4 on, "/a?b=1". With fewer than two spaces the target stays empty.
    if (a != std::string::npos && b != std::string::npos)
        request.target = first.substr(a + 1, b - a - 1);
    // ReadHead succeeds only with a blank line in the head, so a first line end is there to step
    // over.
    std::size_t at = lineEnd + 2;
    while (at < head.size()) {
        const std::size_t end = head.find("\r\n", at);
        // An empty line ends the headers, so body bytes read along with the head are not taken for
        // headers.
        if (end == std::string::npos || end == at)
            break;
        const std::string line = head.substr(at, end - at);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            // Names are stored in lower case because HTTP ignores their case. A header sent twice
            // keeps its last value.
            request.headers[name] = line.substr(start);
        }
        at = end + 2;
    }
    return request;
}

} // namespace

TlsTestServer::TlsTestServer(Handler handler) : handler_(std::move(handler))
{
    // A client that hangs up mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/tls-test-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    // Set only once the folder exists, so the destructor removes nothing when none was made.
    folder_ = pattern;
    certificate_ = folder_ + "/cert.pem";
    key_ = folder_ + "/key.pem";
    // Clients check a numeric host against the IP entry of the alternative names, so the address
    // is given there as well as in the subject. The key is left unencrypted so that it loads
    // without a passphrase.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key_ + "' -out '" + certificate_ + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return;
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        return;
    // Stored before the files are loaded, so the destructor frees the context even when loading
    // fails.
    context_ = context;
    if (SSL_CTX_use_certificate_file(context, certificate_.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key_.c_str(), SSL_FILETYPE_PEM) != 1)
        return;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was, for
    // Url.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    ready_ = true;
    // Started last, because the thread uses the handler, the context and the listener.
    thread_ = std::thread([this] { Serve(); });
}

TlsTestServer::~TlsTestServer()
{
    // The thread must be joined before the listener is closed and the context freed, since it uses
    // both.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
    if (!folder_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    // This removes the settings key even if AllowDownloads was not called on this server.
    ResetDownloadSettings();
}

std::wstring TlsTestServer::Url(const std::string& path, const char* scheme) const
{
    const std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    // Each byte becomes one wide character, so the path has to be plain ASCII.
    return std::wstring(url.begin(), url.end());
}

std::vector<TlsTestServer::Request> TlsTestServer::requests() const
{
    const std::lock_guard lock(mutex_);
    return requests_;
}

void TlsTestServer::AllowDownloads(unsigned maxBytes, unsigned timeoutSeconds) const
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Download::kSettingsPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    SetDword(key, L"Enabled", 1);
    SetText(key, L"AllowedHosts", L"127.0.0.1");
    SetText(key, L"CAFile", std::filesystem::path(certificate_).wstring());
    SetDword(key, L"MaxBytes", maxBytes);
    SetDword(key, L"TimeoutSeconds", timeoutSeconds);
    RegCloseKey(key);
}

void TlsTestServer::Serve()
{
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        // accept4 alone would block until a client came and the destructor's join would hang; the
        // timed poll lets the loop see the stop flag.
        if (::poll(&waiting, 1, kPollMilliseconds) <= 0)
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Counted before the handshake, so a client that rejects the certificate raises
        // connections() but leaves nothing in requests().
        ++connections_;
        Answer(client);
        ::close(client);
    }
}

void TlsTestServer::Answer(int client)
{
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    if (!ssl)
        return;
    SSL_set_fd(ssl, client);
    std::string head;
    if (SSL_accept(ssl) == 1 && ReadHead(ssl, stop_, head)) {
        const Request request = ParseHead(head);
        {
            // The lock is let go before the handler runs, so a handler may call requests() without
            // a deadlock.
            const std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        const Response response = handler_(request);
        if (response.stall) {
            // Nothing is sent; wait until the client gives up.
            char buffer[256];
            while (!stop_) {
                pollfd waiting{client, POLLIN, 0};
                if (::poll(&waiting, 1, kPollMilliseconds) > 0 && SSL_read(ssl, buffer, sizeof(buffer)) <= 0)
                    break;
            }
        } else {
            // Content-Length is the body's size in bytes. Each connection carries one request,
            // which the Connection header tells the client.
            std::string out = "HTTP/1.1 " + std::to_string(response.status) + " X\r\nContent-Length: " +
                              std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
            if (!response.location.empty())
                out += "Location: " + response.location + "\r\n";
            out += "\r\n" + response.body;
            SSL_write(ssl, out.data(), static_cast<int>(out.size()));
            SSL_shutdown(ssl);
        }
    }
    SSL_free(ssl);
    // OpenSSL keeps its error queue per thread, and this thread also serves the next client, so
    // leftovers are dropped here.
    ERR_clear_error();
}

void ResetDownloadSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, Download::kSettingsPath); }

std::size_t DownloadFilesLeft()
{
    std::wstring folder;
    if (FAILED(Download::PrivateFolder(folder)))
        return 0;
    std::size_t count = 0;
    std::error_code error;
    // With the error_code overload a folder that cannot be opened gives an empty walk and a count
    // of 0 instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), error))
        count += entry.path().extension() == ".dat" ? 1 : 0;
    return count;
}

} // namespace kavo::testing
