#pragma once

#include <QDialog>
#include <map>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/menu.h"
#include "platform/qt/dialog_fonts.h"
#include "platform/qt/window_impl.h"

// A dialog built from a template: a fixed-size window with the template's
// controls at their rectangles, which turns what happens to it into messages for
// the CDialog bound to it and does the standard dialog handling of the rest.
class DialogWindow final : public QDialog, public WindowImpl {
public:
    DialogWindow(const DialogTemplate& dialogTemplate, QWidget* ownerWidget);
    ~DialogWindow() override;

    QWidget& Widget() override { return *this; }
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetText(const QString& text) override { setWindowTitle(text); }
    QString Text() override { return windowTitle(); }

    WindowImpl* Control(int id) const override;
    const std::vector<WindowImpl*>& Controls() const { return m_controls; }
    const DialogBaseUnits& BaseUnits() const { return m_fonts.units; }
    const DialogFonts& Fonts() const { return m_fonts; }

    CMenu* SystemMenu(bool revert) override;
    // Opens the system menu at `globalPosition` and sends the chosen command.
    void OpenSystemMenu(QPoint globalPosition);
    // The menu while it is open (for tests and accessibility), else nullptr.
    QMenu* OpenMenu() const { return m_openMenu; }

    UINT_PTR StartTimer(UINT_PTR id, UINT elapseMs) override;
    bool StopTimer(UINT_PTR id) override;
    HICON SetIcon(HICON icon, bool bigIcon) override;

    void FocusFirstTabStop();
    void CentreOverOwnerOrScreen();

    // Ends the modal run with `result`; before the run starts, makes it end at once.
    void End(int result) override;
    bool HasEnded() const { return m_ended; }
    int EndResult() const { return m_endResult; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void accept() override { Send(WM_COMMAND, IDOK); }
    void reject() override { Send(WM_COMMAND, IDCANCEL); }

private:
    void BuildControls(const DialogTemplate& dialogTemplate);
    // Gives the buttons and check boxes the font their captions fit in.
    void FitCaptions();
    void ResetSystemMenu();
    void MoveFocusInGroup(bool forward);
    int EnterCommandId() const;
    void ApplyIcons();

    DWORD m_style;
    DialogFonts m_fonts;
    std::vector<WindowImpl*> m_controls;  // template order; the widgets are children
    CMenu m_systemMenu;
    QMenu* m_openMenu = nullptr;
    std::map<UINT_PTR, int> m_timers;  // the program's timer ID to the toolkit's
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    bool m_ended = false;
    int m_endResult = 0;
};
