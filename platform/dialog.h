#pragma once

#include "platform/wnd.h"

class CDataExchange;

// A modal dialog built from a template in the program's resources.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Builds the window, runs its modal loop and destroys it; returns the code given
    // to EndDialog, or -1 when the window could not be built.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

protected:
    // The layer calls these while it builds the window, in this order.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* exchange);
    bool UpdateData(bool saveAndValidate);

    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    void OnClose() { OnCancel(); }
    void OnPaint() { CWnd::OnPaint(); }

    const MessageMap* GetMessageMap() const override;

    UINT m_templateId;
    CWnd* m_parent;

private:
    friend struct DialogAccess;
};

// Hooks the layer uses while a dialog is being built; not for program code.
struct DialogAccess {
    static bool InitDialog(CDialog& dialog) { return dialog.OnInitDialog(); }
};
