#include "telemetry/gauge_receiver.h"

#include <span>
#include <utility>

namespace {

struct Receipt {
    bool tookDatagram = false;  // false: nothing was waiting, or the socket is closed
    std::optional<GaugePacket> packet;
};

Receipt ReceiveOne(CAsyncSocket& socket, std::u16string& senderAddress, unsigned int& senderPort) {
    std::array<std::byte, kGaugePacketSize> buffer;
    const int received = socket.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()),
                                            senderAddress, senderPort, 0);
    if (received == CAsyncSocket::kSocketError) {
        // Any other failure (a datagram too long, discarded) still took one off.
        return {socket.IsOpen() && CAsyncSocket::GetLastError() != kSocketWouldBlock, {}};
    }
    if (received != static_cast<int>(kGaugePacketSize)) {
        return {true, {}};
    }
    return {true, DecodeGaugePacket(buffer)};
}

}  // namespace

bool OpenGaugeReceiver(CAsyncSocket& socket, std::uint16_t port) {
    return socket.Create(port, SOCK_DGRAM);
}

std::optional<GaugePacket> PollGaugePacket(CAsyncSocket& socket, std::u16string& senderAddress,
                                           unsigned int& senderPort) {
    return ReceiveOne(socket, senderAddress, senderPort).packet;
}

void DrainGaugeReceiver(CAsyncSocket& socket, GaugeBacklog& backlog, std::u16string& senderAddress,
                        unsigned int& senderPort) {
    for (int i = 0; i < kMaxReceivesPerTick; ++i) {
        Receipt receipt = ReceiveOne(socket, senderAddress, senderPort);
        if (!receipt.tookDatagram) {
            return;
        }
        if (receipt.packet) {
            backlog.Take(std::move(*receipt.packet));
        }
    }
}

void GaugeBacklog::Take(GaugePacket packet) {
    if (m_count == m_waiting.size()) {  // the oldest is skipped
        m_first = (m_first + 1) % m_waiting.size();
        --m_count;
    }
    m_waiting[(m_first + m_count) % m_waiting.size()] = std::move(packet);
    ++m_count;
}

std::optional<GaugePacket> GaugeBacklog::Next() {
    if (m_count == 0) {
        return std::nullopt;
    }
    GaugePacket oldest = std::move(m_waiting[m_first]);
    m_first = (m_first + 1) % m_waiting.size();
    --m_count;
    return oldest;
}
