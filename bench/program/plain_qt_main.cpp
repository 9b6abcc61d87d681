// dashmere-plain-qt: the straightforward Qt port of the main window, kept as a
// yardstick, laid out as the main window is.
#include "bench/program/template_look.h"
#include "bench/program/widgets_port.h"

int main(int argc, char** argv) {
    return RunWidgetsPort(argc, argv, "dashmere-plain-qt", [](const DialogTemplate& layout) {
        const TemplateLook look = TemplateLook::Of(layout);
        WidgetsPortLook port;
        port.titleSuffix = QStringLiteral(" (plain Qt)");
        port.dialogFont = look.dialogFont;
        port.readoutFont = look.readoutFont;
        port.place = [look](const RECT& dialogUnits) { return look.Place(dialogUnits); };
        port.timerType = Qt::PreciseTimer;
        return port;
    });
}
