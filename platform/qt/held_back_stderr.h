#pragma once

// Sends what is written to the standard error stream, also by libraries writing to
// the descriptor directly, nowhere until Release() (or destruction) restores it.
class HeldBackStderr {
public:
    HeldBackStderr();
    ~HeldBackStderr() { Release(); }
    HeldBackStderr(const HeldBackStderr&) = delete;
    HeldBackStderr& operator=(const HeldBackStderr&) = delete;

    void Release();

private:
    int m_saved = -1;
};
