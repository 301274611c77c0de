/*
 * Places, adds, deletes and selects the measured stars and keeps the object list, radius controls
 * and masks in step with state_. A handler changes state_ through placeObject, addObject,
 * deleteObject or chooseObject, or rebuilds one object's masks from the control values in
 * measureContext().controls, and then redraws with refreshFrame. Object numbers start at 1 and 0
 * means that there is no current object, while ComboBox1 items start at 0, so item = number - 1.
 * Controls have to be set before measureContext() is read.
 */
#include "photometry/Masks.h"
#include "photometry/Placement.h"
#include "ui/MainForm.h"

namespace orv::ui {

namespace {

constexpr const char* refusalWhileResults = "It is not applied when there is a measurement result. It "
                                            "requires to erase graph data with trush box button.";

} // namespace

// Items 1 and 4 share a colour. Any other number, including the -1 of an empty selection, gives
// white.
Colour comboBox1Colour(int item) {
    switch (item) {
    case 0:
        return {136, 255, 255};
    case 1:
    case 4:
        return {255, 255, 136};
    case 2:
        return {255, 136, 255};
    case 3:
        return {136, 255, 136};
    case 5:
        return {204, 136, 136};
    default:
        return white;
    }
}

void TForm1::recolourComboBox1() {
    ComboBox1.colour = comboBox1Colour(ComboBox1.itemIndex);
}

// Returns true when the action was refused, with the message already shown, so the caller just
// returns. Every mode but Idle refuses, a run in progress included.
bool TForm1::refuseWhileResults() {
    if (state_.measureMode == MeasureMode::Idle) return false;
    port_.showMessage(MessageKind::Warning, refusalWhileResults, MessageButtons::Ok);
    return true;
}

void TForm1::Image1MouseDown(MouseButton button, int x, int y) {
    if (!state_.videoLoaded || !imageClickable_) return;
    const Point pixel = imagePixelAt({x, y}, ScrollBar7.position);
    // A right click only remembers the pixel, which AddStar1Click uses later as the place of the
    // new star. Nothing is placed or redrawn.
    if (button == MouseButton::Right) {
        popupPixel_ = pixel;
        return;
    }
    if (refuseWithoutFrame("no star can be placed on it")) return;
    state_.noStarYet = false;
    placeObject(state_, pixel.x, pixel.y, measureContext().controls);
    state_.initialisePositions = true;
    refreshFrame();
    clearStrip();
    if (!state_.stepFlags.preliminaryDone) {
        state_.stepFlags.preliminaryDone = true;
        stepFlagsChanged();
    }
}

void TForm1::AddStar1Click() {
    if (refuseWhileResults()) return;
    if (refuseWithoutFrame("no star can be added on it")) return;
    // Read before addObject is called. If the current object is 2 here, ComboBox1 is set to item
    // 2, which stands for object 3.
    const int before = state_.currentObject();
    // The radius controls start from their defaults for the new object.
    UpDown1.position = 3;
    UpDown2.position = 5;
    UpDown3.position = 20;
    UpDown8.position = 5;
    Edit8.text = std::to_string(UpDown1.position);
    Edit9.text = std::to_string(UpDown2.position);
    Edit10.text = std::to_string(UpDown3.position);
    Edit16.text = std::to_string(UpDown8.position);
    // Bounds and text boxes must match the defaults before addObject reads the controls. If the
    // add fails, the controls stay at these defaults.
    applyRadiusBounds();
    if (addObject(state_, popupPixel_.x, popupPixel_.y, measureContext().controls) != AddObjectResult::Added)
        return;
    ComboBox1.itemIndex = before; // the item of the new object (items count from 0)
    recolourComboBox1();
    ComboBox2.itemIndex = 0;
    state_.initialisePositions = true;
    // RadioGroup1Click rebuilds the masks with the new shape, disables ScrollBar5 and refreshes,
    // so either branch redraws once.
    if (RadioGroup1.itemIndex == 1) {
        RadioGroup1.itemIndex = 0;
        RadioGroup1Click();
    } else {
        refreshFrame();
    }
}

void TForm1::DeleteStar1Click() {
    // The number is taken before the deletion. Deleting object 3 selects item 1, which is object
    // 2; deleting object 1 gives item -1, no selection, and the white colour.
    const int d = state_.currentObject();
    if (!deleteObject(state_)) return;
    ComboBox1.itemIndex = d - 2;
    recolourComboBox1();
    refreshFrame();
}

void TForm1::SetPositionOnly1Click() {
    refuseWhileResults();
}

void TForm1::ComboBox1Change() {
    // The item is written back from the number chooseObject returns, so the box shows the object
    // really chosen.
    const int k = chooseObject(state_, ComboBox1.itemIndex);
    ComboBox1.itemIndex = k - 1;
    recolourComboBox1();
    loadControlsFromObject(k);
    refreshFrame();
}

void TForm1::loadControlsFromObject(int k) {
    const MeasureObject& o = state_.object(k);
    ComboBox2.itemIndex = static_cast<int>(o.trackingMode);
    UpDown1.position = o.apertureRadius;
    Edit8.text = std::to_string(o.apertureRadius);
    UpDown2.position = o.innerRadius;
    Edit9.text = std::to_string(o.innerRadius);
    UpDown3.position = o.outerRadius;
    Edit10.text = std::to_string(o.outerRadius);
    UpDown4.position = o.trackingRadius;
    Edit11.text = std::to_string(o.trackingRadius);
    ScrollBar5.position = o.limbAngle;
    UpDown8.position = o.limbHalfWidth;
    Edit16.text = std::to_string(o.limbHalfWidth);
    // Stored radii of 4, 7 and 12 give an aperture maximum of 6, an inner range of 5 to 11 and an
    // outer minimum of 8.
    UpDown1.max = UpDown2.position - 1;
    UpDown2.min = UpDown1.position + 1;
    UpDown1.max = UpDown2.position - 1;
    UpDown3.min = UpDown2.position + 1;
    UpDown2.max = UpDown3.position - 1;
    RadioGroup1.itemIndex = o.backgroundShape == BackgroundShape::LunarLimb ? 1 : 0;
    ScrollBar5.enabled = RadioGroup1.itemIndex == 1;
}

// The radius controls keep aperture < inner < outer.
void TForm1::applyRadiusBounds() {
    // Each bound is the neighbour's position plus or minus 1, so it is out of date as soon as a
    // neighbour moves. Call this after every change of these three positions.
    UpDown1.max = UpDown2.position - 1;
    UpDown2.min = UpDown1.position + 1;
    UpDown2.max = UpDown3.position - 1;
    UpDown3.min = UpDown2.position + 1;
}

void TForm1::apertureControlChanged() {
    applyRadiusBounds();
    const int k = state_.currentObject();
    // The masks take their radii from the controls, so the bounds are brought up to date first.
    // Without a current object only the picture is redrawn.
    if (k != 0) buildMasks(state_, k, measureContext().controls);
    refreshFrame();
}

void TForm1::UpDown1Click() {
    Edit8.text = std::to_string(UpDown1.position);
    apertureControlChanged();
}
void TForm1::UpDown2Click() {
    Edit9.text = std::to_string(UpDown2.position);
    apertureControlChanged();
}
void TForm1::UpDown3Click() {
    Edit10.text = std::to_string(UpDown3.position);
    apertureControlChanged();
}
void TForm1::UpDown4Click() {
    Edit11.text = std::to_string(UpDown4.position);
    apertureControlChanged();
}
void TForm1::UpDown8Click() {
    Edit16.text = std::to_string(UpDown8.position);
    apertureControlChanged();
}

void TForm1::UpDown19Click() {
    Edit52.text = std::to_string(UpDown19.position);
    // The tolerance goes to all objects, not just the current one, and needs no new masks.
    for (int k = 1; k <= objectCount; ++k) state_.object(k).tolerance = UpDown19.position;
}

void TForm1::ComboBox2Change() {
    const int k = state_.currentObject();
    // The range is checked before the cast, so an empty selection (-1) never becomes a
    // TrackingMode.
    if (k != 0 && ComboBox2.itemIndex >= 0 && ComboBox2.itemIndex <= 2)
        state_.object(k).trackingMode = static_cast<TrackingMode>(ComboBox2.itemIndex);
}

void TForm1::RadioGroup1Click() {
    const int k = state_.currentObject();
    if (k != 0) buildMasks(state_, k, measureContext().controls);
    // The limb angle applies only to item 1, the lunar limb shape.
    ScrollBar5.enabled = RadioGroup1.itemIndex == 1;
    refreshFrame();
}

void TForm1::ScrollBar5Change() {
    const int k = state_.currentObject();
    if (k != 0) buildMasks(state_, k, measureContext().controls);
    refreshFrame();
}

void TForm1::CheckListBox1ClickCheck() {
    // A runStart of 0 means there is no run to draw.
    if (state_.runRange.runStart != 0) drawGraph(true);
}

} // namespace orv::ui
