// list_capture FILE: the datagrams to UDP port 40000 that the capture reader finds
// in FILE, one line each as tshark's fields give them: the capture time in seconds
// with nine decimals, source address and port, destination address and port, and
// the UDP length (the payload's and 8). Then "end N" with the reader's end state.
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "companions/capture/capture_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_capture FILE\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    CaptureReader reader(file, 40000);
    while (const auto datagram = reader.Next()) {
        const auto& from = datagram->udp.source.address;
        const auto& to = datagram->udp.destination.address;
        std::printf("%" PRId64 ".%09" PRIu32 ",%d.%d.%d.%d,%d,%d.%d.%d.%d,%d,%zu\n",
                    datagram->captured.seconds, datagram->captured.nanoseconds, from[0], from[1],
                    from[2], from[3], datagram->udp.source.port, to[0], to[1], to[2], to[3],
                    datagram->udp.destination.port, datagram->udp.payload.size() + 8);
    }
    std::printf("end %d\n", static_cast<int>(reader.End()));
    return 0;
}
