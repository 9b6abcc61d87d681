#include "ui/dashmere_dlg.h"

#include "platform/menu.h"
#include "platform/paint_dc.h"
#include "platform/resource_table.h"
#include "platform/win_app.h"
#include "resources/resource_ids.h"
#include "telemetry/gauge_receiver.h"
#include "ui/about_dlg.h"
#include "ui/minimized_icon.h"

namespace {

// The order in which a tick rewrites the controls.
constexpr std::array<int, GaugeReadout::kTextCount> kTextUpdateOrder = {
    IDC_TIME_VALUE, IDC_CAR_NAME, IDC_GEAR,     IDC_SPEED, IDC_RPM,      IDC_FUEL,
    IDC_CLUTCH,     IDC_BRAKE,    IDC_THROTTLE, IDC_TURBO, IDC_ENG_TEMP, IDC_OIL_PRESS,
};
constexpr std::array<int, GaugeReadout::kIndicatorCount> kIndicatorUpdateOrder = {
    IDC_HEADLIGHTS,  IDC_PIT_LIMITER,      IDC_FULL_BEAM,   IDC_HANDBRAKE,
    IDC_SHIFT_LIGHT, IDC_TRACTION_CONTROL, IDC_SIGNAL_LEFT, IDC_SIGNAL_RIGHT,
    IDC_RED_LINE,    IDC_OIL_WARNING,      IDC_KM,          IDC_BAR,
};

}  // namespace

CDashmereDlg::CDashmereDlg(CWnd* parent)
    : CDialog(IDD_DASHMERE_DIALOG, parent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

CDashmereDlg::~CDashmereDlg() = default;

const MessageMap* CDashmereDlg::GetMessageMap() const {
    static constexpr MessageMapEntry kEntries[] = {
        OnWmSysCommand<&CDashmereDlg::OnSysCommand>(),
        OnWmPaint<&CDashmereDlg::OnPaint>(),
        OnWmQueryDragIcon<&CDashmereDlg::OnQueryDragIcon>(),
        OnWmEnterIdle<&CDashmereDlg::OnEnterIdle>(),
        OnWmTimer<&CDashmereDlg::OnTimer>(),
    };
    static const MessageMap kMap{CDialog::GetMessageMap(), kEntries};
    return &kMap;
}

void CDashmereDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        DDX_Control(exchange, GaugeReadout::kFirstTextId + static_cast<int>(i), m_texts[i]);
    }
    for (std::size_t i = 0; i < m_indicators.size(); ++i) {
        DDX_Control(exchange, GaugeReadout::kFirstIndicatorId + static_cast<int>(i),
                    m_indicators[i]);
    }
}

bool CDashmereDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    AddAboutItemToSystemMenu();
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    OpenGaugeReceiver(m_socket);  // a dead receiver just never shows anything
    SetTimer(kPollTimerId, kPollTimerPeriodMs, nullptr);
    return true;
}

void CDashmereDlg::AddAboutItemToSystemMenu() {
    CMenu* systemMenu = GetSystemMenu(false);
    if (systemMenu == nullptr) {
        return;
    }
    const std::u16string_view aboutText = LoadResourceString(IDS_ABOUTBOX);
    if (!aboutText.empty()) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
    }
}

void CDashmereDlg::OnSysCommand(UINT id, LPARAM parameter) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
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
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT client;
    GetClientRect(&client);
    const POINT origin =
        MinimizedIconOrigin(client, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    dc.DrawIcon(origin.x, origin.y, m_hIcon);
}

HICON CDashmereDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CDashmereDlg::OnTimer(UINT_PTR id) {
    CDialog::OnTimer(id);
    if (id == kPollTimerId) {
        Tick();
    }
}

void CDashmereDlg::Tick() {
    const std::optional<GaugePacket> packet =
        PollGaugePacket(m_socket, m_senderAddress, m_senderPort);
    if (packet) {
        Show(FormatGaugeReadout(*packet));
    }
}

void CDashmereDlg::Show(const GaugeReadout& readout) {
    for (const int id : kTextUpdateOrder) {
        m_texts[static_cast<std::size_t>(id - GaugeReadout::kFirstTextId)].SetWindowText(
            readout.TextOf(id));
    }
    for (const int id : kIndicatorUpdateOrder) {
        m_indicators[static_cast<std::size_t>(id - GaugeReadout::kFirstIndicatorId)].SetCheck(
            readout.IndicatorOf(id) ? BST_CHECKED : BST_UNCHECKED);
    }
}
