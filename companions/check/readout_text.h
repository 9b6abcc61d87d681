#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "readout/gauge_readout.h"

// `text` in UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text);

// The twelve texts of `readout` in UTF-8, in the window's order.
std::array<std::string, kReadoutLineCount> ReadoutLines(const GaugeReadout& readout);

// The captions of the marks that are on, in the window's order, in UTF-8: the
// captions of the main window's check boxes.
std::vector<std::string> MarksOn(const GaugeReadout& readout);

// The caption the main window's template gives `mark`'s check box.
std::u16string_view MarkCaption(ReadoutMark mark);
