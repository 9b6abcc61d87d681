// Unlike the rest of the probe, this part applies the layers' own rules
// (platform/dialog_units.h): it holds them to the dialog manager.
#include "tests/e2e/wine/probe/dialog_unit_rules.h"

#include <vector>

#include "platform/dialog_units.h"
#include "tests/e2e/wine/probe/dialog_geometry.h"
#include "tests/support/map_dialog_rect_edges.h"

namespace {

struct Edges {
    int left, top, right, bottom;
};

std::vector<int> Numbers(const Edges& edges) {
    return {edges.left, edges.top, edges.right, edges.bottom};
}

}  // namespace

JsonObject DialogUnitRules(const TemplateData& dialogTemplate) {
    // {x, y, width, height}: one unit and a few, where a quarter or an eighth of most
    // base units leaves a fraction near a half, and two of the main window's boxes.
    const std::vector<RECT> items = {
        {1, 1, 1, 1}, {3, 3, 3, 3},   {1, 2, 2, 1},   {5, 7, 3, 5},      {2, 5, 5, 2},
        {7, 9, 7, 9}, {13, 11, 9, 3}, {7, 17, 68, 8}, {166, 59, 73, 10}, {246, 7, 47, 10},
    };
    const DialogManagerMapping system = AskDialogManager(dialogTemplate, items);
    const DialogBaseUnits units{system.baseUnits.at(0), system.baseUnits.at(1)};
    std::vector<JsonObject> cases;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RECT& item = items[i];
        const Edges dialogUnits{static_cast<int>(item.left), static_cast<int>(item.top),
                                static_cast<int>(item.left + item.right),
                                static_cast<int>(item.top + item.bottom)};
        cases.push_back(
            JsonObject()
                .Add("dialog_units", Numbers(dialogUnits))
                .Add("created", system.created[i])
                .Add("template_item_rect", Numbers(TemplateItemRect(dialogUnits, units)))
                .Add("mapped", system.mapped[i])
                .Add("map_dialog_rect_edges", Numbers(MapDialogRectEdges(dialogUnits, units))));
    }
    return JsonObject().Add("base_units", system.baseUnits).Add("cases", cases);
}
