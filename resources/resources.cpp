/*
 * Gathers the dialogs, the strings, the main icon, the version numbers and the readout font sizing
 * function into the one ResourceTable the program reads.
 */
#include "platform/resource_table.h"
#include "resources/dialogs.h"
#include "resources/embedded_icon.h"
#include "resources/readout_text_font.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "resources/version.h"

namespace {
const IconResource kIcons[] = {
    {IDR_MAINFRAME, EmbeddedMainIcon()},
};
}  // namespace

const ResourceTable& ApplicationResources() {
    // A function-local static, so the table is built on the first call and every later call
    // returns the same one.
    static const ResourceTable kTable{
        DialogTemplates(),
        StringTable(),
        kIcons,
        {kVersionMajor, kVersionMinor, kVersionPatch, kVersionBuild},
        &ReadoutTextPointSize,
    };
    return kTable;
}
