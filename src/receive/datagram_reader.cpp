#include "receive/datagram_reader.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "receive/counting.h"

namespace pulsegram {
namespace {

constexpr std::size_t kBatch = 64;
// A datagram received holds at most this many bytes of payload, all that a UDP length field can
// tell; a sender over IPv4 puts no more than kLargestDatagramSent on the wire.
constexpr std::size_t kLargestDatagramReceived = 65535;

}  // namespace

DatagramReader::DatagramReader(std::size_t listeners, std::size_t maxMessageBytes, MessageCounter& counter,
                               LoopCounts& counts, FaultReport report)
    : maxMessageBytes_(maxMessageBytes),
      counter_(counter),
      counts_(counts),
      report_(std::move(report)),
      drops_(listeners, 0),
      // A byte more than the limit, so that a longer datagram shows itself.
      batch_(kBatch * (std::min(maxMessageBytes, kLargestDatagramReceived) + 1)) {}

void DatagramReader::CountDrops(std::size_t listener, std::uint32_t drops) {
    counts_.kernelDrops += static_cast<std::uint32_t>(drops - drops_[listener]);
    drops_[listener] = drops;
}

void DatagramReader::CountUnseenDrops(std::size_t listener, int socket) {
    if (const std::optional<std::uint32_t> drops = KernelDrops(socket)) CountDrops(listener, *drops);
}

bool DatagramReader::Read(std::size_t listener, int socket) {
    const std::size_t room = batch_.size() / kBatch;
    std::array<mmsghdr, kBatch> headers{};
    std::array<iovec, kBatch> vectors{};
    std::array<sockaddr_storage, kBatch> peers{};
    alignas(cmsghdr) std::array<char, kBatch * CMSG_SPACE(sizeof(std::uint32_t))> control{};
    for (std::size_t i = 0; i < kBatch; ++i) {
        vectors[i] = {batch_.data() + i * room, room};
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_name = &peers[i];
        headers[i].msg_hdr.msg_namelen = sizeof peers[i];
        headers[i].msg_hdr.msg_control = control.data() + i * CMSG_SPACE(sizeof(std::uint32_t));
        headers[i].msg_hdr.msg_controllen = CMSG_SPACE(sizeof(std::uint32_t));
    }
    const int received = recvmmsg(socket, headers.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (received <= 0) return false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(received); ++i) {
        msghdr& header = headers[i].msg_hdr;
        for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part))
            if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SO_RXQ_OVFL) {
                std::uint32_t drops = 0;
                std::memcpy(&drops, CMSG_DATA(part), sizeof drops);
                CountDrops(listener, drops);
            }
        const std::string& peer = peerTexts_.Of(peers[i]);
        const std::size_t length = headers[i].msg_len;
        if (length > maxMessageBytes_ || (header.msg_flags & MSG_TRUNC)) {
            ++counts_.oversizeDatagrams;
            report_(
                listener, peer,
                "a datagram of more than " + std::to_string(maxMessageBytes_) + " bytes (--max-size) was not counted.");
            continue;
        }
        std::string_view message(batch_.data() + i * room, length);
        // A datagram is one message; a trailing LF is a habit of some senders, no part of it.
        if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
        counter_.Add(message, {peer, ListenTransport::Udp});
    }
    return true;
}

}  // namespace pulsegram
