#pragma once

#include "platform/dialog.h"
#include "platform/wnd.h"

class CStatic : public CWnd {};

class CButton : public CWnd {
public:
    void SetCheck(int check);
    int GetCheck() const;
};

// Carries a dialog's data exchange; here it only ever binds controls.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    bool m_bSaveAndValidate;
};

// Binds `control` to the dialog's control `id`, once.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
