// A TCP listener on the loopback address that counts the connections made
// to it, for the tests that show a reader reaches no network.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kavo::testing {

// Binding to port 0 lets the kernel choose a free port, which Url() then puts into its addresses.
// A thread accepts and closes connections, counting each one even when no request was sent. If a
// setup step fails, port() stays 0 and no thread runs.
class LoopbackListener {
public:
    LoopbackListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd waiting{listener_, POLLIN, 0};
                // The 20 ms timeout bounds how long the loop takes to notice stop_; a timeout (0)
                // and an error (-1) both lead back to that check.
                if (::poll(&waiting, 1, 20) <= 0)
                    continue;
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    ++connections_;
                    ::close(client);
                }
            }
        });
    }
    ~LoopbackListener()
    {
        // The thread has to end before the descriptor is closed, or it could poll a number already
        // reused elsewhere.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    // The thread holds this, so the object has to stay where it was made.
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // The connections so far, once a late one had time to arrive.
    int connections() const
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return connections_;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace kavo::testing
