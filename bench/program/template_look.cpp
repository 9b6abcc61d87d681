/*
 * Of resolves the template's fonts and dialog base units once; Place then turns any rectangle in
 * dialog units into a pixel QRect using those stored units.
 */
#include "bench/program/template_look.h"

#include "platform/qt/dialog_fonts.h"
#include "platform/resource_table.h"

TemplateLook TemplateLook::Of(const DialogTemplate& layout) {
    const DialogFonts fonts = ResolveDialogFonts(layout.fontName, layout.fontPointSize,
                                                 ApplicationResources().staticTextPointSize);
    return {fonts.dialog, fonts.staticText, fonts.units};
}

// TemplateItemRect yields edges in pixels, while QRect is built from left, top, width and height.
QRect TemplateLook::Place(const RECT& dialogUnits) const {
    const RECT pixels = TemplateItemRect(dialogUnits, units);
    return {pixels.left, pixels.top, pixels.Width(), pixels.Height()};
}
