#pragma once

// The resource numbers and texts the Windows resource script shares with the C++
// sources. The resource compiler reads only the preprocessor, so this header holds
// plain definitions and nothing else; C++ code uses resource_ids.h and StringTable().

#define DASHMERE_IDS_ABOUTBOX 101
#define DASHMERE_IDP_SOCKETS_INIT_FAILED 103
#define DASHMERE_IDR_MAINFRAME 128

// The string table as ENTRY(number, "text") items, texts in UTF-8.
#define DASHMERE_STRING_TABLE(ENTRY)                   \
    ENTRY(DASHMERE_IDS_ABOUTBOX, "&About Dashmere...") \
    ENTRY(DASHMERE_IDP_SOCKETS_INIT_FAILED, "Windows sockets initialization failed.")
