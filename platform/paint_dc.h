#pragma once

#include "platform/types.h"

class CWnd;

// The device context of one paint pass of a window; valid only while it paints.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    bool DrawIcon(int x, int y, HICON icon);

private:
    CWnd* m_window;
    HDC m_hDC = nullptr;
};
