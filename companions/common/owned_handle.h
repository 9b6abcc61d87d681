#pragma once

#include <cstdint>
#include <utility>

// A system handle (a descriptor, or a Windows HANDLE or SOCKET) with one owner at a
// time; `Release` closes it when the owner goes. -1 is no handle on every system.
template <void (*Release)(std::intptr_t)>
class OwnedHandle {
public:
    static constexpr std::intptr_t kNone = -1;

    explicit OwnedHandle(std::intptr_t handle) : m_handle(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = std::exchange(other.m_handle, kNone);
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { Close(); }

    std::intptr_t Get() const { return m_handle; }

    // Closes the handle now rather than when the owner goes.
    void Reset() { Close(); }

    // Gives the handle up unclosed, to a caller that closes it and wants to know how
    // that went.
    std::intptr_t Take() { return std::exchange(m_handle, kNone); }

private:
    void Close() {
        if (m_handle != kNone) {
            Release(std::exchange(m_handle, kNone));
        }
    }

    std::intptr_t m_handle;
};
