/*
 * Runs the main window. At initialisation it adds the About item to the system menu, sets the
 * icons, opens the gauge receiver on m_port and starts the poll timer. Each tick of that timer
 * polls the receiver once and, when a packet comes back, formats it and rewrites every text and
 * check control in kUpdateOrder. DoDataExchange binds each template control to the m_texts or
 * m_marks entry for the part it shows, and Show reaches those controls through TextControl and
 * MarkControl. While minimized, the window paints its icon itself and gives the same icon for
 * dragging.
 */
#include "ui/dashmere_dlg.h"

#include <array>
#include <cstddef>
#include <variant>

#include "platform/menu.h"
#include "platform/paint_dc.h"
#include "platform/resource_table.h"
#include "platform/win_app.h"
#include "resources/main_window_controls.h"
#include "resources/resource_ids.h"
#include "telemetry/gauge_receiver.h"
#include "ui/about_dlg.h"
#include "ui/minimized_icon.h"
#include "ui/readout_controls.h"

namespace {

// The rows of the main window's controls in the order a tick rewrites them, by their
// update places. It is not ID order, and it is kept as it is because every change is
// seen at once, in this order, by screen readers and anything else watching the window.
constexpr std::array<std::size_t, kMainWindowControlCount> kUpdateOrder = [] {
    // Inverts the table: the row whose updatePlace is p lands at index p - 1, so a row with place
    // 1 is rewritten first. Places must run from 1 to the control count. A place out of range
    // makes at() throw, which fails this constant evaluation. A repeated place overwrites one
    // entry and leaves another at its zero default.
    std::array<std::size_t, kMainWindowControlCount> rows{};
    for (std::size_t row = 0; row < kMainWindowControls.size(); ++row) {
        rows.at(static_cast<std::size_t>(kMainWindowControls[row].updatePlace - 1)) = row;
    }
    return rows;
}();

}  // namespace

// The icon is loaded once here and serves both SetIcon calls, minimized painting and dragging.
CDashmereDlg::CDashmereDlg(CWnd* parent, std::uint16_t port)
    : CDialog(IDD_DASHMERE_DIALOG, parent),
      m_port(port),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

CDashmereDlg::~CDashmereDlg() = default;

const MessageMap* CDashmereDlg::GetMessageMap() const {
    static constexpr MessageMapEntry kEntries[] = {
        OnWmSysCommand<&CDashmereDlg::OnSysCommand>(),
        OnWmPaint<&CDashmereDlg::OnPaint>(),
        OnWmQueryDragIcon<&CDashmereDlg::OnQueryDragIcon>(),
        OnWmEnterIdle<&CDashmereDlg::OnEnterIdle>(),
        OnWmTimer<&CDashmereDlg::OnTimer>(),
    };
    // Built once, on first call, with CDialog's map as its base.
    static const MessageMap kMap{CDialog::GetMessageMap(), kEntries};
    return &kMap;
}

void CDashmereDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    // A row that shows a line binds the m_texts entry for that line; any other row binds the
    // m_marks entry for its mark.
    for (const MainWindowControl& control : kMainWindowControls) {
        if (const auto* line = std::get_if<ReadoutLine>(&control.shows)) {
            DDX_Control(exchange, control.id, TextControl(*line));
        } else {
            DDX_Control(exchange, control.id, MarkControl(std::get<ReadoutMark>(control.shows)));
        }
    }
}

bool CDashmereDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    AddAboutItemToSystemMenu();
    // The same icon is used as both the big (true) and the small (false) icon.
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    // Opened before SetTimer, so every tick polls a socket this call has already tried to open.
    OpenGaugeReceiver(m_socket, m_port);  // a dead receiver just never shows anything
    SetTimer(kPollTimerId, kPollTimerPeriodMs, nullptr);
    return true;
}

std::optional<std::uint16_t> CDashmereDlg::ReceiverPort() const {
    std::u16string address;
    unsigned int port = 0;
    // Asks the socket itself, so with m_port 0 this yields the port the system chose, not 0.
    if (!m_socket.GetSockName(address, port)) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

void CDashmereDlg::AddAboutItemToSystemMenu() {
    CMenu* systemMenu = GetSystemMenu(false);
    if (systemMenu == nullptr) {
        return;
    }
    const std::u16string_view aboutText = LoadResourceString(IDS_ABOUTBOX);
    // An empty or missing string adds neither the separator nor the item, so the menu never ends
    // in a lone separator.
    if (!aboutText.empty()) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
    }
}

void CDashmereDlg::OnSysCommand(UINT id, LPARAM parameter) {
    // The low four bits of a system command belong to the system and are masked off, so
    // IDM_ABOUTBOX must have them clear to ever match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        // Modal: the main window handles nothing here until the About box closes.
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, parameter);
}

void CDashmereDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    // The background is erased through WM_ICONERASEBKGND with the paint DC before the icon is
    // drawn over it.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT client;
    GetClientRect(&client);
    // For example, a 40×40 client and a 32×32 icon give (40 - 32 + 1) / 2 = 4, so the origin is
    // (4, 4).
    const POINT origin =
        MinimizedIconOrigin(client, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    dc.DrawIcon(origin.x, origin.y, m_hIcon);
}

HICON CDashmereDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CDashmereDlg::OnTimer(UINT_PTR id) {
    // The base handler runs for every timer; only ticks of kPollTimerId poll.
    CDialog::OnTimer(id);
    if (id == kPollTimerId) {
        Tick();
    }
}

void CDashmereDlg::Tick() {
    // When a poll yields no packet, the controls keep showing the previous readout.
    if (const std::optional<GaugePacket> packet =
            PollGaugePacket(m_socket, m_senderAddress, m_senderPort)) {
        Show(FormatGaugeReadout(*packet));
    }
}

void CDashmereDlg::Show(const GaugeReadout& readout) {
    // Each row rewrites one control: the text of a line, or the check state of a mark.
    for (const std::size_t row : kUpdateOrder) {
        const ReadoutPart& part = kMainWindowControls[row].shows;
        if (const auto* line = std::get_if<ReadoutLine>(&part)) {
            TextControl(*line).SetWindowText(readout.Text(*line));
        } else {
            const ReadoutMark mark = std::get<ReadoutMark>(part);
            MarkControl(mark).SetCheck(readout.Mark(mark) ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}
