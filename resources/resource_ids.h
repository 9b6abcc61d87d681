#pragma once

#include "platform/types.h"
#include "resources/resource_script.h"

// Numbers by which the program refers to its resources and controls.

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDS_ABOUTBOX = DASHMERE_IDS_ABOUTBOX;
inline constexpr UINT IDD_DASHMERE_DIALOG = 102;
inline constexpr UINT IDP_SOCKETS_INIT_FAILED = DASHMERE_IDP_SOCKETS_INIT_FAILED;
inline constexpr UINT IDR_MAINFRAME = DASHMERE_IDR_MAINFRAME;

// The About item of the system menu; system commands keep their low four bits free.
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

inline constexpr UINT_PTR kPollTimerId = 12345;
inline constexpr UINT kPollTimerPeriodMs = 10;

// Main window: readout texts 1002..1013, then indicator check boxes 1014..1025.
inline constexpr int IDC_TIME_VALUE = 1002;
inline constexpr int IDC_CAR_NAME = 1003;
inline constexpr int IDC_GEAR = 1004;
inline constexpr int IDC_SPEED = 1005;
inline constexpr int IDC_RPM = 1006;
inline constexpr int IDC_TURBO = 1007;
inline constexpr int IDC_FUEL = 1008;
inline constexpr int IDC_ENG_TEMP = 1009;
inline constexpr int IDC_OIL_PRESS = 1010;
inline constexpr int IDC_THROTTLE = 1011;
inline constexpr int IDC_BRAKE = 1012;
inline constexpr int IDC_CLUTCH = 1013;
inline constexpr int IDC_HEADLIGHTS = 1014;
inline constexpr int IDC_PIT_LIMITER = 1015;
inline constexpr int IDC_FULL_BEAM = 1016;
inline constexpr int IDC_SHIFT_LIGHT = 1017;
inline constexpr int IDC_HANDBRAKE = 1018;
inline constexpr int IDC_TRACTION_CONTROL = 1019;
inline constexpr int IDC_SIGNAL_LEFT = 1020;
inline constexpr int IDC_SIGNAL_RIGHT = 1021;
inline constexpr int IDC_RED_LINE = 1022;
inline constexpr int IDC_OIL_WARNING = 1023;
inline constexpr int IDC_KM = 1024;
inline constexpr int IDC_BAR = 1025;
inline constexpr int IDC_STATIC = -1;
