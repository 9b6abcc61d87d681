/*
 * Dispatch walks the maps outward from the object's own class through each base link and runs the
 * first entry that matches.
 */
#include "platform/cmd_target.h"

const MessageMap* CCmdTarget::GetMessageMap() const {
    static const MessageMap kMap{nullptr, {}};
    return &kMap;
}

bool CCmdTarget::DispatchThroughMaps(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const UINT commandId = static_cast<UINT>(wParam & 0xFFFF);
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            // A derived map's entry wins over a base's entry for the same message, because maps
            // are searched outward and the first match returns.
            if (entry.message == message &&
                (message != WM_COMMAND || entry.commandId == commandId)) {
                result = entry.invoke(*this, wParam, lParam);
                return true;
            }
        }
    }
    return false;
}
