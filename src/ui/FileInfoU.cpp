/*
 * Refills both text columns from the measurement state on activation.
 */
#include "ui/FileInfoU.h"

#include "video/FileInfoText.h"

namespace orv::ui {

void TFileInfo::FormActivate() {
    Memo1.lines = fileInfoLeft(state_.source);
    Memo2.lines = fileInfoRight(state_.cameraSettings);
}

} // namespace orv::ui
