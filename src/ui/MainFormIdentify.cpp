/*
 * Both buttons bring up the identification window, provided that satellites_ holds one.
 */
#include "ui/Identifire1.h"
#include "ui/MainForm.h"

namespace orv::ui {

void TForm1::SpeedButton11Click() {
    if (satellites_.identifire) satellites_.identifire->show();
}

void TForm1::SpeedButton17Click() {
    SpeedButton11Click();
}

} // namespace orv::ui
