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

// A control nobody refers to. The main window's controls have their IDs in
// main_window_controls.h.
inline constexpr int IDC_STATIC = -1;
