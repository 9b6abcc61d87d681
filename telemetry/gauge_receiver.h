#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async_socket.h"
#include "telemetry/gauge_packet.h"

// Opens `socket` as the dashboard receiver: UDP, every local IPv4 address, `port`.
// Fails quietly (for instance when another program holds the port); the socket
// then stays closed and every poll yields nothing.
bool OpenGaugeReceiver(CAsyncSocket& socket, std::uint16_t port = kGaugePort);

// Takes at most one datagram off the socket without blocking and yields it decoded
// when it was exactly kGaugePacketSize bytes long; any other datagram is consumed
// and dropped. The sender is reported whenever a datagram was taken.
std::optional<GaugePacket> PollGaugePacket(CAsyncSocket& socket, std::u16string& senderAddress,
                                           unsigned int& senderPort);
