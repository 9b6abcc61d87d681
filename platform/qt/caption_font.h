#pragma once

#include <QFont>
#include <QString>
#include <span>

class QFontMetricsF;
class QPaintDevice;

// A button's or a check box's caption and the width of the text area its style
// gives it (beside the mark, inside the frame), in the dialog's pixels.
struct CaptionRoom {
    QString text;
    int width = 0;
};

// However large a caption, its font stays at most this many points smaller than the
// dialog's: smaller still would not read as the desktop's text.
inline constexpr double kCaptionMostPointsSmaller = 2.0;

// The font a dialog's captions are drawn in. The window keeps the layout the
// dialog's font gives it; a desktop face wider than the one the layout was made for
// would have the style cut the captions' ends off at their text areas. So the
// captions take the dialog's family at the largest half-point step down from its
// size at which the ink of every caption, measured on `device`, ends at least a
// pixel before its text area does: one size for all, as the desktop's own dialogs
// have. When no step fits, the smallest allowed.
QFont FitCaptionFont(const QFont& dialog, std::span<const CaptionRoom> captions,
                     const QPaintDevice& device);

// How wide `text` is drawn in `metrics`' font: its advance, or its ink where that
// reaches further. "&" marks an access key and is not drawn; "&&" is one "&".
qreal CaptionExtent(const QFontMetricsF& metrics, const QString& text);
