/*
 * All three conditions must hold: a template at (0, 10), or one with DS_CENTER, returns false.
 */
#include "platform/common/dialog_placement.h"

bool CentresAfterInit(const DialogTemplate& dialogTemplate, bool movedByInit) {
    const bool atOrigin = dialogTemplate.bounds.left == 0 && dialogTemplate.bounds.top == 0;
    return atOrigin && (dialogTemplate.style & DS_CENTER) == 0 && !movedByInit;
}
