// Downloads on libcurl: the installation's settings, the address checks,
// redirects followed one by one so each target is checked, and the body
// written to memory or to a file made exclusively.
#include "toolrunner/Download.h"

#include "com/casefold.h"
#include "com/errors.h"
#include "com/registry.h"
#include "com/utf8.h"
#include "oxbase/FileStream.h"
#include "oxbase/JSONObject.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace Download {
namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 15;
constexpr HRESULT kFileExists = HRESULT_FROM_WIN32(80); // ERROR_FILE_EXISTS

// A value of another type or size counts as absent. The number may be overwritten even then, so it
// means something only when the result is true.
bool ReadDword(const wchar_t* name, DWORD& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    DWORD size = sizeof(value);
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value);
}


std::once_flag g_curlOnce;
bool g_curlReady = false;

bool CurlReady()
{
    // libcurl is set up once per process, whichever thread comes first. A failure is remembered
    // and not tried again.
    std::call_once(g_curlOnce, [] { g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return g_curlReady;
}

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

// The host of an absolute address, lower case; empty when it has none.
std::string HostOf(const std::string& url)
{
    // libcurl's own parser is used so that the host checked is the one the transfer connects to,
    // also when the address holds a user name or a port.
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    char* scheme = nullptr;
    char* host = nullptr;
    std::string out;
    // Another scheme leaves the host empty, which HostAllowed refuses.
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && std::string_view(scheme) == "https" &&
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        out = host;
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // An address in brackets (IPv6) is listed without them.
        if (out.size() > 2 && out.front() == '[' && out.back() == ']')
            out = out.substr(1, out.size() - 2);
    }
    // Both strings were allocated by libcurl and go back to it; curl_free accepts the null of a
    // part that was not read.
    curl_free(scheme);
    curl_free(host);
    return out;
}

bool HasControlCharacter(std::wstring_view text)
{
    for (wchar_t c : text)
        if (c < L' ' || c == 0x7F)
            return true;
    return false;
}

bool HostAllowed(const std::string& host, const Settings& settings)
{
    if (host.empty())
        return false;
    // Host names fold in ASCII only.
    const std::wstring wide = WideFromUtf8(host);
    // Names must match as a whole: a listed host does not admit its subdomains, and an empty list
    // admits nothing.
    for (const std::wstring& allowed : settings.allowedHosts)
        if (kavo::EqualsNoCaseAscii(allowed, wide))
            return true;
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure, since trying again could loop forever.
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file that only the current user can read; never an existing file
// or a link.
HRESULT OpenNewFile(const std::string& file, int& fd)
{
    // With O_CREAT and O_EXCL a symbolic link in the last place gives EEXIST even when its target
    // is missing, so it is reported as kFileExists.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        return S_OK;
    return errno == EEXIST ? kFileExists : STG_E_WRITEFAULT;
}

// Where a transfer's body goes: a text or a file descriptor, with the cap.
struct Sink {
    // When set, the body goes here and fd is not used.
    std::string* text = nullptr;
    int fd = -1;
    // Bytes of the current answer; Transfer sets it back to zero after each redirect.
    std::uint64_t received = 0;
    std::uint64_t cap = 0;
    // The two flags tell Fetch why WriteBody stopped, since libcurl reports both cases as the same
    // write error.
    bool tooLarge = false;
    bool writeFailed = false;
};

// libcurl hands over the body piece by piece. Returning 0 for a piece that has bytes makes it
// abort the transfer, which is how the cap and a failed write take effect.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // Tested before anything is stored, so the sink stays within the cap: with 900 bytes received
    // and a cap of 1000, a piece of 100 is kept and one of 101 ends the transfer.
    if (sink.received + bytes > sink.cap) {
        sink.tooLarge = true;
        return 0;
    }
    sink.received += bytes;
    if (sink.text) {
        sink.text->append(data, bytes);
        return bytes;
    }
    if (!WriteAll(sink.fd, data, bytes)) {
        sink.writeFailed = true;
        return 0;
    }
    return bytes;
}

using Clock = std::chrono::steady_clock;

// One request, within the time left to the whole download; a redirect
// gives its target in next.
HRESULT Fetch(const std::string& url, const std::string& firstHost, const Credentials& credentials,
              const Settings& settings, Clock::time_point deadline, Sink& sink, std::string& next)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A timeout of 0 would mean no limit to libcurl, so a spent deadline must end here.
    if (left <= 0)
        return kTimedOut;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        return E_OUTOFMEMORY;
    // libcurl keeps only a pointer to this list, so it has to outlive curl_easy_perform.
    std::unique_ptr<curl_slist, ListDeleter> headers;
    // Compared anew for each request: a redirect that leads back to the first host carries the
    // token again.
    const std::string host = HostOf(url);
    // The token is the first host's: a redirect elsewhere does not carry it.
    if (!credentials.token.empty() && host == firstHost) {
        const std::string line = "Authorization: Bearer " + Utf8FromWide(credentials.token);
        headers.reset(curl_slist_append(nullptr, line.c_str()));
        if (!headers)
            return E_OUTOFMEMORY;
    }
    const std::string referer = Utf8FromWide(credentials.referer);
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which does not go well with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Straight to the host checked above: no proxy from the environment.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    // The certificate must lead to a known authority and, with the value 2, must name the host.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a file of its own the installation uses the authorities libcurl was built to use.
    if (!settings.caFile.empty()) {
        const std::string ca = Utf8FromWide(settings.caFile);
        curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    }
    // Connecting gets 15 seconds or the time left, whichever is less: with 4000 ms left the limit
    // is 4000, not 15000.
    const long connectLeft = static_cast<long>(std::min<long long>(left, kConnectTimeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectLeft);
    // Ends the request early when the answer declares a length above the cap; WriteBody catches
    // the answers that declare none.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    if (headers)
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    if (!referer.empty())
        curl_easy_setopt(e, CURLOPT_REFERER, referer.c_str());

    const CURLcode code = curl_easy_perform(e);
    // Looked at before the general codes, because a stop by WriteBody would otherwise end as
    // kFailed.
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return kTooLarge;
    if (code == CURLE_OPERATION_TIMEDOUT)
        return kTimedOut;
    if (sink.writeFailed)
        return STG_E_WRITEFAULT;
    if (code != CURLE_OK)
        return kFailed;
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) {
        char* location = nullptr;
        // As following is off, libcurl gives here the absolute address it would have gone to. A
        // 3xx answer without one, such as 304, is a failure.
        if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return kFailed;
        // A copy is needed: location belongs to the easy handle, which is freed on return.
        next = location;
        return S_OK;
    }
    return status == 200 ? S_OK : kFailed;
}

// The body of url into sink, redirects followed while each is allowed.
// A redirect's own body is dropped, so the sink gets only the last answer's.
// The time cap bounds the whole download, every redirect included.
HRESULT Transfer(std::wstring_view url, const Credentials& credentials, Sink& sink)
{
    // Read once, so every redirect is judged by the same hosts and limits even if the settings
    // change meanwhile.
    const Settings settings = CurrentSettings();
    if (!IsAllowed(url, settings))
        return kRefused;
    // A line break in a header's text would start a header of its own.
    RETURN_HR_IF(E_INVALIDARG, HasControlCharacter(credentials.token) || HasControlCharacter(credentials.referer));
    if (!CurlReady())
        return kFailed;
    sink.cap = settings.maxBytes;
    // Taken from the steady clock, so a change of the system time neither lengthens nor cuts the
    // download.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(settings.timeoutSeconds);
    std::string current = Utf8FromWide(url);
    const std::string firstHost = HostOf(current);
    // hop runs from 0 to 5, so the first request and five redirects are made; one more redirect
    // leaves the loop and gives kFailed.
    for (long hop = 0; hop <= kMaxRedirects; ++hop) {
        std::string next;
        const HRESULT hr = Fetch(current, firstHost, credentials, settings, deadline, sink, next);
        // On success an empty next means that the answer was not a redirect and the sink holds the
        // body.
        if (FAILED(hr) || next.empty())
            return hr;
        if (!IsAllowed(WideFromUtf8(next), settings))
            return kRefused;
        current = std::move(next);
        sink.received = 0;
        // A file needs both steps: truncating leaves the write position where it was, and the next
        // body would begin after a gap of zero bytes.
        if (sink.text)
            sink.text->clear();
        else if (::ftruncate(sink.fd, 0) != 0 || ::lseek(sink.fd, 0, SEEK_SET) != 0)
            return STG_E_WRITEFAULT;
    }
    return kFailed;
}

} // namespace

// Reads the registry at each call. A missing value leaves the default from Settings in place, and
// so does a zero, except for Enabled, where zero switches downloads off.
Settings CurrentSettings()
{
    Settings settings;
    DWORD number = 0;
    if (ReadDword(L"Enabled", number))
        settings.enabled = number != 0;
    if (ReadDword(L"MaxBytes", number) && number != 0)
        settings.maxBytes = number;
    if (ReadDword(L"TimeoutSeconds", number) && number != 0)
        settings.timeoutSeconds = static_cast<long>(number);
    RegistryReadString(HKEY_CURRENT_USER, kSettingsPath, L"CAFile", settings.caFile);
    std::wstring hosts;
    if (RegistryReadString(HKEY_CURRENT_USER, kSettingsPath, L"AllowedHosts", hosts)) {
        std::size_t start = 0;
        while (start < hosts.size()) {
            // Separators in a row give empty pieces, which are skipped: for "a; b" end is 1, 2 and
            // 4, and the pieces kept are "a" and "b".
            const std::size_t end = std::min(hosts.find_first_of(L"; \t", start), hosts.size());
            if (end > start)
                settings.allowedHosts.push_back(hosts.substr(start, end - start));
            start = end + 1;
        }
    }
    return settings;
}

bool IsAllowed(std::wstring_view url, const Settings& settings)
{
    // The length is tested first so that substr has the eight characters of the prefix to compare.
    if (!settings.enabled || url.size() < 8 || !kavo::EqualsNoCaseAscii(url.substr(0, 8), L"https://"))
        return false;
    // Only text an address can hold: no control characters or blanks.
    if (HasControlCharacter(url) || url.find(L' ') != std::wstring_view::npos)
        return false;
    return HostAllowed(HostOf(Utf8FromWide(url)), settings);
}

HRESULT ToMemory(std::wstring_view url, const Credentials& credentials, std::string& body)
{
    body.clear();
    Sink sink;
    sink.text = &body;
    const HRESULT hr = Transfer(url, credentials, sink);
    // A failed transfer may have left part of a body, or the page sent with a status other than
    // 200, which is seen only after the body has arrived.
    if (FAILED(hr))
        body.clear();
    return hr;
}

HRESULT ToFile(std::wstring_view url, const Credentials& credentials, const std::wstring& path)
{
    // Refused addresses make no file.
    if (!IsAllowed(url, CurrentSettings()))
        return kRefused;
    const std::string file = std::filesystem::path(path).string();
    int fd = -1;
    // An existing file ends the call here untouched. Past this line the file is this call's own,
    // so a failure may delete it.
    RETURN_IF_FAILED(OpenNewFile(file, fd));
    Sink sink;
    sink.fd = fd;
    HRESULT hr = Transfer(url, credentials, sink);
    // The descriptor is closed whatever the transfer gave. A failing close counts too, because a
    // delayed write error may show only then.
    if (::close(fd) != 0 && SUCCEEDED(hr))
        hr = STG_E_WRITEFAULT;
    if (FAILED(hr))
        ::unlink(file.c_str());
    return hr;
}

HRESULT WriteNewFile(const std::wstring& path, std::string_view bytes)
{
    const std::string file = std::filesystem::path(path).string();
    int fd = -1;
    RETURN_IF_FAILED(OpenNewFile(file, fd));
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    // close stands first in the test so that it also runs when writing failed.
    if (::close(fd) == 0 && written)
        return S_OK;
    ::unlink(file.c_str());
    return STG_E_WRITEFAULT;
}

HRESULT PrivateFolder(std::wstring& folder)
{
    return OxPrivateFolder(folder);
}

} // namespace Download

namespace GeoprocessingUtil {

// Gives a path that was free when looked at but makes no file, so another process could still take
// it; creating it through OpenNewFile would then fail instead of overwriting. The extension is
// appended as given and must bring its own dot.
HRESULT GenerateTempFileName(std::wstring_view extension, std::wstring& path)
{
    path.clear();
    std::wstring folder;
    if (FAILED(Download::PrivateFolder(folder)))
        return E_FAIL;
    // Shared by all threads, so two calls in one process do not get the same number until it
    // wraps. The random part helps against files left by an earlier process with the same id.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = L"gp" + std::to_wstring(::getpid()) + L"_" + std::to_wstring(counter++) + L"_" +
                                  std::to_wstring(random() % 1000000) + std::wstring(extension);
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        // A failed lookup is treated like a taken name: the next attempt tries another, up to 100
        // in all.
        if (!std::filesystem::exists(candidate, error) && !error) {
            path = candidate.wstring();
            return S_OK;
        }
    }
    return E_FAIL;
}

} // namespace GeoprocessingUtil
