#pragma once

// What is written to the standard error stream, by fontconfig among others, goes to
// an unnamed file while this lives, to be looked at and thrown away.
class CaughtStderr {
public:
    CaughtStderr();
    ~CaughtStderr() { Restore(); }
    CaughtStderr(const CaughtStderr&) = delete;
    CaughtStderr& operator=(const CaughtStderr&) = delete;

    bool Working() const { return m_saved >= 0; }
    // Whether anything was written so far.
    bool Written() const;

private:
    void Restore();

    int m_file = -1;
    int m_saved = -1;
};
