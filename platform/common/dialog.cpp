/*
 * CDialog's default behaviour: initialisation loads the controls from the members through
 * DoDataExchange, and its message map puts OK, Cancel and close handlers ahead of CWnd's.
 */
#include "platform/dialog.h"
#include "platform/controls.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

bool CDialog::OnInitDialog() {
    return UpdateData(false);
}

void CDialog::DoDataExchange(CDataExchange* /*exchange*/) {}

// Returns true whatever the exchange did, in either direction.
bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return true;
}

const MessageMap* CDialog::GetMessageMap() const {
    static constexpr MessageMapEntry kEntries[] = {
        OnCommand<IDOK, &CDialog::OnOK>(),
        OnCommand<IDCANCEL, &CDialog::OnCancel>(),
        OnWmClose<&CDialog::OnClose>(),
    };
    static const MessageMap kMap{CWnd::GetMessageMap(), kEntries};
    return &kMap;
}
