#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace pulsegram::bench {

[[noreturn]] inline void Die(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

// The figures are medians over rounds, so that load which comes and goes on the shared cores
// does not make them.
inline double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Receives and discards UDP on 127.0.0.1 in a thread of its own, with a receive buffer large
// enough that datagrams are delivered rather than dropped at a full buffer.
class UdpDrain {
public:
    UdpDrain() {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        if (socket_ < 0) Die("receiver socket");
        const int bufferBytes = 32 << 20;
        // Beyond the system's limit where the process may; within it otherwise.
        if (setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
            setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address_), &length) != 0)
            Die("bind the receiver");
        thread_ = std::thread([this] {
            char buffer[2048];
            while (!stop_.load(std::memory_order_relaxed)) recv(socket_, buffer, sizeof buffer, 0);
        });
    }
    ~UdpDrain() {
        stop_ = true;
        shutdown(socket_, SHUT_RDWR);  // wakes the blocked recv
        thread_.join();
        close(socket_);
    }
    UdpDrain(const UdpDrain&) = delete;
    UdpDrain& operator=(const UdpDrain&) = delete;

    const sockaddr_in& Address() const { return address_; }
    std::string Port() const { return std::to_string(ntohs(address_.sin_port)); }

private:
    int socket_ = -1;
    sockaddr_in address_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace pulsegram::bench
