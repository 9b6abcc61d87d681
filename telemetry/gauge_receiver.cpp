/*
 * Joins an MFC-style async socket to the decoder: one call opens the UDP socket on the gauge port,
 * and the other takes one datagram per call and decodes it only when its length is exact.
 */
#include "telemetry/gauge_receiver.h"

#include <array>

bool OpenGaugeReceiver(CAsyncSocket& socket, std::uint16_t port) {
    return socket.Create(port, SOCK_DGRAM);
}

std::optional<GaugePacket> PollGaugePacket(CAsyncSocket& socket, std::u16string& senderAddress,
                                           unsigned int& senderPort) {
    std::array<std::byte, kGaugePacketSize> buffer;
    const int received = socket.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()),
                                            senderAddress, senderPort, 0);
    // ReceiveFrom's error result, for example when nothing is waiting, also ends here as nothing.
    if (received != static_cast<int>(kGaugePacketSize)) {
        return std::nullopt;
    }
    return DecodeGaugePacket(buffer);
}
