#include <cerrno>
#include <streambuf>
#include <system_error>
#include <utility>
#include <vector>

#include "companions/decode/input_file.h"

// What both systems share of an input file; the rest is beside it, one file each.

InputFile::InputFile(std::intptr_t handle, bool owned, bool waits)
    : m_handle(handle), m_owned(owned), m_waits(waits) {}

InputFile::InputFile(InputFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_owned(other.m_owned), m_waits(other.m_waits) {}

namespace {

// The file's bytes through a buffer of its own. A failed read is thrown, which the
// stream takes as making it bad, with errno left at the reason.
class InputBuffer : public std::streambuf {
public:
    InputBuffer(InputFile file, const std::atomic<bool>& stop)
        : m_file(std::move(file)), m_stop(stop), m_bytes(kSize) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        const auto result = m_file.Read(std::as_writable_bytes(std::span(m_bytes)), m_stop);
        if (result.error != 0) {
            errno = result.error;
            throw std::system_error(result.error, std::generic_category());
        }
        setg(m_bytes.data(), m_bytes.data(), m_bytes.data() + result.got);
        return result.got == 0 ? traits_type::eof() : traits_type::to_int_type(m_bytes[0]);
    }

private:
    static constexpr std::size_t kSize = 1 << 16;
    InputFile m_file;
    const std::atomic<bool>& m_stop;
    std::vector<char> m_bytes;
};

class InputStream : public std::istream {
public:
    InputStream(InputFile file, const std::atomic<bool>& stop)
        : std::istream(nullptr), m_buffer(std::move(file), stop) {
        rdbuf(&m_buffer);
    }

private:
    InputBuffer m_buffer;
};

}  // namespace

std::variant<std::unique_ptr<std::istream>, std::string> OpenInputStream(
    const std::string& path, const std::atomic<bool>& stop) {
    auto opened = InputFile::Open(path, stop);
    if (auto* error = std::get_if<std::string>(&opened)) {
        return std::move(*error);
    }
    return std::make_unique<InputStream>(std::move(std::get<InputFile>(opened)), stop);
}
