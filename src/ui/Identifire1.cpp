/*
 * Runs the identification window, where a predicted event, the observer, the site and the
 * equipment are brought together. A prediction read from a file or the clipboard fills the event
 * list; selecting an entry copies it into selectedEvent, and displaySelected spreads that over the
 * boxes. The handlers for single boxes tidy the text and pass it to reportFields. Apply then reads
 * the boxes back into both reportFields and selectedEvent, so edits made by hand count, and
 * updates the main window. Observer, site and equipment are also read from and stored in the main
 * window's configuration file.
 */
#include "ui/Identifire1.h"

#include <algorithm>

#include "base/Numeric.h"
#include "identify/Identification.h"
#include "ui/MainForm.h"

namespace orv::ui {

namespace {

// An index outside the list, such as -1 for no selection, gives an empty text.
std::string itemText(const ComboBox& box) {
    if (box.itemIndex < 0 || box.itemIndex >= static_cast<int>(box.items.size())) return {};
    return box.items[static_cast<std::size_t>(box.itemIndex)];
}

// An index read from the configuration: one the list does not have selects its first item.
int listIndex(const ComboBox& box, int index) {
    // An empty list gives 0 as well, which itemText still turns into an empty text.
    return index >= 0 && index < static_cast<int>(box.items.size()) ? index : 0;
}

// Text that does not read as a number counts as 0, so after this call a blank box and a typed 0
// look the same.
double numberOrZero(const Edit& box) {
    return boxNumber(box.text).value_or(0);
}

} // namespace

TIdentifire::TIdentifire(UiPort& port, TForm1& form) : port_(port), form_(form) {
    caption = "Identification";
    clientWidth = 1260;
    clientHeight = 640;
}

// ---- Showing ----

void TIdentifire::show() {
    // Edit46 to Edit49 are not in this list: the equipment texts survive reopening and are handed
    // to readEquipment as the current values.
    for (Edit* e : {&Edit1,  &Edit2,  &Edit3,  &Edit4,  &Edit5,  &Edit6,  &Edit7,  &Edit8,  &Edit9,
                    &Edit10, &Edit11, &Edit12, &Edit13, &Edit14, &Edit15, &Edit16, &Edit17, &Edit18,
                    &Edit19, &Edit20, &Edit21, &Edit22, &Edit23, &Edit24, &Edit25, &Edit26, &Edit27,
                    &Edit28, &Edit29, &Edit30, &Edit31, &Edit32, &Edit33, &Edit34, &Edit35, &Edit36,
                    &Edit37, &Edit38, &Edit39, &Edit40, &Edit41, &Edit42, &Edit43, &Edit44, &Edit45}) {
        e->text.clear();
        e->colour = white;
    }
    Memo1.lines.clear();
    Memo2.lines.clear();
    Memo3.lines.clear();
    // This has to follow the clearing. After an apply the boxes are refilled from selectedEvent;
    // otherwise they stay blank until an event is selected.
    if (identificationApplied) displaySelected();
    readIdentificationSettings();
    visible = true;
}

// Hands the present box contents to the configuration's readers and puts what they return back
// into the boxes. Without a configuration the boxes stay untouched. reportFields is not written
// here; apply collects these values later.
void TIdentifire::readIdentificationSettings() {
    ConfigFile* config = form_.config();
    if (!config) return;
    const ObserverRecord observer = config->readObserver({Edit28.text, Edit29.text, Edit30.text});
    Edit28.text = observer.first;
    Edit29.text = observer.middle;
    Edit30.text = observer.last;
    // Edit31 is derived from the three name boxes, so it is composed again after they change.
    composeObserver();

    SiteRecord current;
    current.city = Edit41.text;
    current.prefecture = Edit42.text;
    current.country = Edit44.text;
    current.longDeg = Edit33.text;
    current.longMin = Edit34.text;
    current.longSec = Edit35.text;
    current.latDeg = Edit36.text;
    current.latMin = Edit37.text;
    current.latSec = Edit38.text;
    current.altitude = Edit39.text;
    const SiteRecord site = config->readSite(current);
    Edit41.text = site.city;
    Edit42.text = site.prefecture;
    Edit44.text = site.country;
    Edit33.text = site.longDeg;
    Edit34.text = site.longMin;
    Edit35.text = site.longSec;
    Edit36.text = site.latDeg;
    Edit37.text = site.latMin;
    Edit38.text = site.latSec;
    Edit39.text = site.altitude;
    // The site name in Edit43 depends on the city and prefecture just written.
    composeSite();

    EquipmentRecord equipment;
    equipment.teleId = ComboBox3.itemIndex;
    equipment.tube = Edit46.text;
    equipment.aperture = Edit47.text;
    equipment.fNumber = Edit48.text;
    equipment.gpsId = ComboBox4.itemIndex;
    equipment.gpsModel = Edit49.text;
    equipment = config->readEquipment(equipment);
    // The stored index may not fit the present list, so it passes through listIndex before it
    // selects anything.
    ComboBox3.itemIndex = listIndex(ComboBox3, equipment.teleId);
    Edit46.text = equipment.tube;
    Edit47.text = equipment.aperture;
    Edit48.text = equipment.fNumber;
    ComboBox4.itemIndex = listIndex(ComboBox4, equipment.gpsId);
    Edit49.text = equipment.gpsModel;

    // The graph font settings are read again too, as the main window shows them.
    if (auto size = config->readGraphFontSize()) {
        // The position and the text box show the same size and are set together; both keep their
        // values when the configuration has no size.
        form_.UpDown20.position = size->value;
        form_.Edit56.text = std::to_string(size->value);
    }
    if (auto item = config->readGraphFontRateItem()) form_.RadioGroup5.itemIndex = *item;
}

// ---- Prediction ----

void TIdentifire::loadPredictionFile() {
    FileDialogRequest request;
    request.title = "Load prediction XML";
    request.filter = "xnl (*.xml)";
    const std::string& folder = form_.configDir().predictionFolder;
    if (!folder.empty()) request.initialFolder = folder;
    const auto chosen = port_.chooseOpenFile(request);
    if (!chosen) return;
    // The qualified name is needed: inside this class the plain name finds the member function,
    // which hides the free one. Capturing `chosen` by reference works because loadPrediction calls
    // the reader before it returns.
    loadPrediction(
        [&](const PredictionProgress& progress) { return orv::loadPredictionFile(*chosen, progress); });
}

// Takes the same route as a file, with the clipboard's text as the source.
void TIdentifire::pastePrediction() {
    const std::string text = port_.clipboardText();
    loadPrediction([&](const PredictionProgress& progress) { return loadPredictionText(text, progress); });
}

// The text is read first, so a file that cannot be used leaves the window as it was. Once it is
// read the window starts over from a blank event and takes the new list.
void TIdentifire::loadPrediction(
    const std::function<Result<PredictionLoad>(const PredictionProgress&)>& read) {
    // Holds the last position the reader reported, starting from 30 in case it reports none.
    int reached = 30;
    ProgressBar1.position = reached;
    auto loaded = read([&](int position) {
        reached = position;
        ProgressBar1.position = position;
        // Lets the port handle waiting events while the reading goes on, so the bar can be seen to
        // move.
        port_.processEvents();
    });
    if (!loaded) {
        port_.showMessage(MessageKind::Warning, loaded.message(), MessageButtons::Ok);
        return;
    }

    // From here the old event is given up. Displaying a blank event first removes its values from
    // the boxes, and that blank event remains when the new list is empty.
    events_.clear();
    selectedEvent = PredictionEvent{};
    displaySelected();
    ListBox1.items.clear();
    ListBox1.itemIndex = -1;
    Memo1.lines = std::move(loaded->lines);
    // events_ and the list's lines are used with the same index, so the two must be replaced
    // together.
    events_ = std::move(loaded->list.events);
    ListBox1.items = std::move(loaded->list.listLines);
    ProgressBar1.position = reached;
    // Going through selectEvent keeps the highlighted line, selectedEvent and the boxes in step.
    if (!ListBox1.items.empty()) selectEvent(0);
}

// Blanks the same boxes that elementBoxes lists. selectedEvent itself is not changed.
void TIdentifire::clearElementBoxes() {
    for (Edit* e : {&Edit1,  &Edit2,  &Edit3,  &Edit4,  &Edit5,  &Edit6,  &Edit7,  &Edit8,  &Edit9,
                    &Edit10, &Edit11, &Edit12, &Edit13, &Edit14, &Edit15, &Edit16, &Edit17, &Edit18,
                    &Edit19, &Edit20, &Edit21, &Edit22, &Edit23, &Edit24, &Edit25, &Edit26, &Edit45}) {
        e->text.clear();
        e->colour = white;
    }
}

// A negative index blanks the element boxes, while one past the last event is ignored and leaves
// the current selection standing.
void TIdentifire::selectEvent(int i) {
    if (i < 0) {
        clearElementBoxes();
        return;
    }
    if (i >= static_cast<int>(events_.size())) return;
    if (i < static_cast<int>(ListBox1.items.size())) ListBox1.itemIndex = i;
    // This is a copy, so what apply later writes into selectedEvent does not reach the list;
    // selecting the line again brings back the predicted values.
    selectedEvent = events_[static_cast<std::size_t>(i)];
    displaySelected();
}

// Besides filling the boxes, this writes the spectrum and combined magnitude worked out by
// describeEvent back into selectedEvent, and passes the magnitude drop and Fresnel texts on to
// reportFields. It therefore has to run whenever selectedEvent is replaced.
void TIdentifire::displaySelected() {
    const ElementBoxes b = describeEvent(selectedEvent);
    Edit3.text = b.source;
    Edit1.text = b.date;
    Edit2.text = b.hour;
    Edit4.text = b.star;
    Edit6.text = b.magV;
    Edit5.text = b.magB;
    Edit7.text = b.magR;
    Edit8.text = b.colourBV;
    Edit9.text = b.spectrum;
    selectedEvent.spectrum.set(b.spectrumValue);
    Edit10.text = b.starDiameter;
    Edit11.text = b.ruwe;
    Edit11.colour = b.ruweColour;
    Edit12.text = b.asteroidNumber;
    Edit45.text = b.asteroidName;
    Edit13.text = b.asteroidDiameter;
    Edit14.text = b.asteroidMag;
    selectedEvent.combinedMag = b.combinedMagValue;
    Edit15.text = b.combinedMag;
    Edit16.text = b.magDrop;
    reportFields.magDropText = Edit16.text;
    Edit17.text = b.distance;
    Edit20.text = b.fresnel;
    Edit20.colour = b.fresnelColour;
    reportFields.fresnelText = Edit20.text;
    Edit18.text = b.shadowVelocity;
    Edit19.text = b.maxDuration;
    Edit21.text = b.ellipseMajor;
    Edit22.text = b.ellipseMinor;
    Edit23.text = b.ellipsePA;
    Edit24.text = b.uncertainty;
    Edit24.colour = b.uncertaintyColour;
    Edit25.text = b.uncertaintyMetres;
    Edit26.text = b.uncertaintySeconds;
    if (!b.uncertaintySeconds.empty()) reportFields.uncertaintySecondsText = Edit26.text;
}

void TIdentifire::searchUp() {
    const std::string& wanted = Edit27.text;
    if (wanted.empty()) return;
    for (int i = ListBox1.itemIndex - 1; i >= 0; --i)
        if (ListBox1.items[static_cast<std::size_t>(i)].find(wanted) != std::string::npos) {
            selectEvent(i);
            return;
        }
}

void TIdentifire::searchDown() {
    const std::string& wanted = Edit27.text;
    if (wanted.empty()) return;
    const int count = static_cast<int>(ListBox1.items.size());
    for (int i = std::max(ListBox1.itemIndex + 1, 0); i < count; ++i)
        if (ListBox1.items[static_cast<std::size_t>(i)].find(wanted) != std::string::npos) {
            selectEvent(i);
            return;
        }
}

// Pairs the event boxes' names with their text and colour. Edit45 comes between Edit12 and Edit13
// because it holds the asteroid's name, next to its number.
std::vector<BoxView> TIdentifire::elementBoxes() const {
    std::vector<BoxView> boxes;
    auto add = [&](const char* name, const Edit& e) { boxes.push_back({name, e.text, e.colour}); };
    add("Edit1", Edit1);
    add("Edit2", Edit2);
    add("Edit3", Edit3);
    add("Edit4", Edit4);
    add("Edit5", Edit5);
    add("Edit6", Edit6);
    add("Edit7", Edit7);
    add("Edit8", Edit8);
    add("Edit9", Edit9);
    add("Edit10", Edit10);
    add("Edit11", Edit11);
    add("Edit12", Edit12);
    add("Edit45", Edit45);
    add("Edit13", Edit13);
    add("Edit14", Edit14);
    add("Edit15", Edit15);
    add("Edit16", Edit16);
    add("Edit17", Edit17);
    add("Edit18", Edit18);
    add("Edit19", Edit19);
    add("Edit20", Edit20);
    add("Edit21", Edit21);
    add("Edit22", Edit22);
    add("Edit23", Edit23);
    add("Edit24", Edit24);
    add("Edit25", Edit25);
    add("Edit26", Edit26);
    return boxes;
}

// ---- Observer and site ----

void TIdentifire::composeObserver() {
    // Keep this in step with the name boxes: apply takes the observer from Edit31, not from the
    // three parts.
    Edit31.text = composeObserverName(Edit28.text, Edit29.text, Edit30.text);
}

void TIdentifire::composeSite() {
    Edit43.text = composeSiteName(Edit41.text, Edit42.text);
}

void TIdentifire::ComboBox1Change() {
    // Without a selected country, a code already in the box is kept.
    if (ComboBox1.itemIndex < 0) return;
    Edit44.text = countryCodeOf(itemText(ComboBox1));
    reportFields.countryCode = Edit44.text;
}

// Passes on the three parts as they stand in the boxes together with the text composed from them.
// The exit handlers below and apply share it, so the parts and the composed text cannot drift
// apart.
void TIdentifire::longitudeChanged() {
    reportFields.longitudeDeg = Edit33.text;
    reportFields.longitudeMin = Edit34.text;
    reportFields.longitudeSec = Edit35.text;
    reportFields.longitudeText = coordinateText(Edit33.text, Edit34.text, Edit35.text, longitudeDegreeDigits);
}

void TIdentifire::latitudeChanged() {
    reportFields.latitudeDeg = Edit36.text;
    reportFields.latitudeMin = Edit37.text;
    reportFields.latitudeSec = Edit38.text;
    reportFields.latitudeText = coordinateText(Edit36.text, Edit37.text, Edit38.text, latitudeDegreeDigits);
}

void TIdentifire::Edit33Exit() {
    // The tidied text must be back in the box first, because longitudeChanged reads the boxes. The
    // handlers for the other coordinate boxes follow the same order.
    Edit33.text = normaliseDegrees(Edit33.text, longitudeDegreeDigits);
    longitudeChanged();
}
void TIdentifire::Edit34Exit() {
    Edit34.text = normaliseMinutes(Edit34.text);
    longitudeChanged();
}
void TIdentifire::Edit35Exit() {
    Edit35.text = normaliseSeconds(Edit35.text);
    longitudeChanged();
}
void TIdentifire::Edit36Exit() {
    Edit36.text = normaliseDegrees(Edit36.text, latitudeDegreeDigits);
    latitudeChanged();
}
void TIdentifire::Edit37Exit() {
    Edit37.text = normaliseMinutes(Edit37.text);
    latitudeChanged();
}
void TIdentifire::Edit38Exit() {
    Edit38.text = normaliseSeconds(Edit38.text);
    latitudeChanged();
}

void TIdentifire::pasteMapPosition() {
    // The pasted text stays visible even when it cannot be read as a position; the coordinate
    // boxes and reportFields are then left alone.
    Edit40.text = port_.clipboardText();
    const auto position = parseMapPosition(Edit40.text);
    if (!position) return;
    Edit36.text = position->latitude.degrees;
    Edit37.text = position->latitude.minutes;
    Edit38.text = position->latitude.seconds;
    reportFields.latitudeDeg = Edit36.text;
    reportFields.latitudeMin = Edit37.text;
    reportFields.latitudeSec = Edit38.text;
    // Here the composed text comes from the parsed position itself. A later apply, or leaving one
    // of these boxes, composes it anew from the boxes.
    reportFields.latitudeText = position->latitude.text();
    Edit33.text = position->longitude.degrees;
    Edit34.text = position->longitude.minutes;
    Edit35.text = position->longitude.seconds;
    reportFields.longitudeDeg = Edit33.text;
    reportFields.longitudeMin = Edit34.text;
    reportFields.longitudeSec = Edit35.text;
    reportFields.longitudeText = position->longitude.text();
}

// ---- Equipment ----

void TIdentifire::ComboBox3Change() {
    // The check keeps text typed into Edit46 when no list item is selected.
    if (ComboBox3.itemIndex < 0) return;
    Edit46.text = itemText(ComboBox3);
    reportFields.telescopeTypeText = Edit46.text;
}

void TIdentifire::Edit46Exit() {
    reportFields.telescopeTypeText = Edit46.text;
}

void TIdentifire::Edit47Exit() {
    // The aperture is kept as a whole number: 203.2 becomes 203, and a blank box becomes 0.
    Edit47.text = std::to_string(nearest(numberOrZero(Edit47)));
    reportFields.apertureText = Edit47.text;
}

void TIdentifire::Edit48Exit() {
    Edit48.text = fixed(numberOrZero(Edit48), 1);
    reportFields.fNumberText = Edit48.text;
}

void TIdentifire::ComboBox4Change() {
    if (ComboBox4.itemIndex < 0) return;
    Edit49.text = itemText(ComboBox4);
    reportFields.gpsModelText = Edit49.text;
    // The index goes along with the text, because the report fields hold both. Typing over the
    // model in Edit49 changes the text alone.
    reportFields.gpsModelIndexText = std::to_string(ComboBox4.itemIndex);
}

void TIdentifire::Edit49Exit() {
    reportFields.gpsModelText = Edit49.text;
}

// ---- Configuration ----

bool TIdentifire::confirmed(const char* question) {
    // Any answer other than Yes, such as a closed dialog, counts as a refusal.
    return port_.showMessage(MessageKind::Warning, question, MessageButtons::YesNo) == MessageAnswer::Yes;
}

// Runs one write on the configuration and reports its failure. Without a configuration it returns
// silently.
void TIdentifire::store(const std::function<Status(ConfigFile&)>& write) {
    ConfigFile* config = form_.config();
    if (!config) return;
    if (Status s = write(*config); !s) {
        std::string message = "The configuration file could not be written: ";
        message += s.message();
        port_.showMessage(MessageKind::Warning, message, MessageButtons::Ok);
    }
    // The main window's copy of the configuration is refreshed after a failed write too, from the
    // lines the ConfigFile object holds.
    form_.Memo8.lines = config->lines();
}

void TIdentifire::Button6Click() {
    if (!confirmed("Save the observer name to the config file. Are you sure?")) return;
    // The three parts are stored rather than the composed name, since readIdentificationSettings
    // needs them separately.
    store([&](ConfigFile& c) { return c.storeObserver({Edit28.text, Edit29.text, Edit30.text}); });
}

void TIdentifire::Button2Click() {
    if (!confirmed("Remove the observer name from the config file. Are you sure?")) return;
    // Removing means storing empty parts. The boxes are emptied before the store because the
    // record is built from them, and after the question so that a refusal keeps the name.
    Edit28.text.clear();
    Edit29.text.clear();
    Edit30.text.clear();
    composeObserver();
    store([&](ConfigFile& c) { return c.storeObserver({Edit28.text, Edit29.text, Edit30.text}); });
}

namespace {
// Gathers the site from the boxes for both saving and removing, so the two write the same set of
// fields. The datum goes in as the list item's text, not as its index.
SiteRecord siteRecord(const TIdentifire& w) {
    SiteRecord site;
    site.city = w.Edit41.text;
    site.prefecture = w.Edit42.text;
    site.country = w.Edit44.text;
    site.longDeg = w.Edit33.text;
    site.longMin = w.Edit34.text;
    site.longSec = w.Edit35.text;
    site.latDeg = w.Edit36.text;
    site.latMin = w.Edit37.text;
    site.latSec = w.Edit38.text;
    site.altitude = w.Edit39.text;
    site.geodetic = itemText(w.ComboBox2);
    return site;
}
} // namespace

void TIdentifire::Button3Click() {
    if (!confirmed("Save the observatry to the config file. Are you sure?")) return;
    store([&](ConfigFile& c) { return c.storeSite(siteRecord(*this)); });
}

void TIdentifire::Button7Click() {
    if (!confirmed("Remove the observatory from the config file. Are you sure?")) return;
    // The boxes and the datum must be reset before store runs, since siteRecord reads them at that
    // moment.
    for (Edit* e : {&Edit33, &Edit34, &Edit35, &Edit36, &Edit37, &Edit38, &Edit39, &Edit41, &Edit42, &Edit44})
        e->text.clear();
    composeSite();
    ComboBox2.itemIndex = 0; // WGS84
    store([&](ConfigFile& c) { return c.storeSite(siteRecord(*this)); });
}

void TIdentifire::Button8Click() {
    // Unlike the observer and site buttons, this one stores without asking first.
    EquipmentRecord equipment;
    equipment.teleId = ComboBox3.itemIndex;
    equipment.tube = Edit46.text;
    equipment.aperture = Edit47.text;
    equipment.fNumber = Edit48.text;
    equipment.gpsId = ComboBox4.itemIndex;
    equipment.gpsModel = Edit49.text;
    store([&](ConfigFile& c) { return c.storeEquipment(equipment); });
}

// ---- Apply and Cancel ----

void TIdentifire::apply() {
    // Without a prediction, a distance and a shadow velocity typed into the boxes are the event.
    const bool typedGeometry = numberOrZero(Edit17) > 0 && numberOrZero(Edit18) > 0;
    // Both the source and the star are needed, unless distance and shadow velocity are both above
    // zero. A distance of 2 with a blank velocity and no star is refused, before anything has been
    // changed.
    if ((Edit3.text.empty() || Edit4.text.empty()) && !typedGeometry) {
        port_.showMessage(MessageKind::Confirmation, "Load prediction XML file and Select the phenomenon",
                          MessageButtons::Ok);
        return;
    }
    ProgressBar2.position = 25;

    // The report keeps the texts as the boxes show them; the same boxes are read as numbers
    // further down for selectedEvent.
    ReportFields& r = reportFields;
    r.sourceText = Edit3.text;
    r.asteroidNumberText = Edit12.text;
    r.asteroidNameText = Edit45.text;
    // Number 433 and name Eros give "433: Eros".
    r.asteroidLabel = Edit12.text;
    r.asteroidLabel += ": ";
    r.asteroidLabel += Edit45.text;
    r.distanceText = Edit17.text;
    r.asteroidDiameterText = Edit13.text;
    r.asteroidMagText = Edit14.text;
    r.eventDateText = Edit1.text;
    Memo3.lines.push_back(r.eventDateYmd);
    r.eventDateYmd = eventDateYmd(Edit1.text);
    r.eventHourText = Edit2.text;
    r.starNameText = Edit4.text;
    // Boxes filled from the configuration have not passed through the exit handlers, so the
    // coordinates are handed over here as well.
    longitudeChanged();
    latitudeChanged();
    r.altitudeText = Edit39.text;
    r.datumName = itemText(ComboBox2);
    r.datumIndexText = std::to_string(ComboBox2.itemIndex);
    r.observerText = Edit31.text;
    r.coObserverText = Edit32.text;
    r.siteText = Edit43.text;
    r.countryCode = Edit44.text;
    r.starDiameterText = Edit10.text;
    r.magBText = Edit5.text;
    r.magVText = Edit6.text;
    r.magRText = Edit7.text;
    r.colourBVText = Edit8.text;
    r.spectrumText = Edit9.text;
    r.ruweText = Edit11.text;
    r.magDropText = Edit16.text;
    r.ellipseMajorText = Edit21.text;
    r.ellipseMinorText = Edit22.text;
    r.ellipsePAText = Edit23.text;
    r.uncertaintyText = Edit24.text;
    r.uncertaintyMetresText = Edit25.text;
    r.uncertaintySecondsText = Edit26.text;
    r.fresnelText = Edit20.text;
    // The telescope box holds the chosen type or what was typed over it.
    r.telescopeTypeText = Edit46.text;
    // With no item selected this text is "-1", even when a type was typed into the box.
    r.telescopeTypeIndexText = std::to_string(ComboBox3.itemIndex);
    r.apertureText = Edit47.text;
    r.fNumberText = Edit48.text;
    r.gpsModelText = Edit49.text;
    r.gpsModelIndexText = std::to_string(ComboBox4.itemIndex);

    // The star's name is split into catalogue and number for the report, while starNameText keeps
    // it whole.
    const StarCatalogue star = starCatalogue(Edit4.text);
    r.catalogue = star.catalogue;
    r.starNumber = star.number;

    // A reference, so the assignments below change selectedEvent itself. Boxes that do not hold a
    // number give 0, apart from the colour.
    PredictionEvent& e = selectedEvent;
    e.source.set(Edit3.text);
    e.dateText.set(Edit1.text);
    e.utHour = numberOrZero(Edit2);
    e.asteroidNumber = boxInteger(Edit12.text).value_or(0);
    e.asteroidName.set(Edit45.text);
    e.asteroidMag = numberOrZero(Edit14);
    e.asteroidDiameter = numberOrZero(Edit13);
    e.starName.set(Edit4.text);
    e.magB = numberOrZero(Edit5);
    e.magV = numberOrZero(Edit6);
    e.magR = numberOrZero(Edit7);
    // "--" and " - " say the colour is unknown, which the record marks with -1, not 0 (a real
    // colour).
    e.colourBV = boxNumber(Edit8.text).value_or(-1);
    e.spectrum.set(Edit9.text);
    e.starDiameter = numberOrZero(Edit10);
    e.combinedMag = numberOrZero(Edit15);
    e.shadowVelocity = numberOrZero(Edit18);
    e.distance = numberOrZero(Edit17);
    e.ellipseMajor = numberOrZero(Edit21);
    e.ellipseMinor = numberOrZero(Edit22);
    e.ruwe = numberOrZero(Edit11);
    e.ellipsePA = 0;
    e.clearDouble720();
    e.observerName.set(Edit31.text);
    e.coObserverName.set(Edit32.text);
    e.siteName.set(Edit43.text);
    // The camera has no box in this window; its name comes from the instrument entry of the
    // video's SER header.
    e.cameraName.set(form_.state().source.serHeader.instrument);
    e.longitude = coordinateDegrees(Edit33.text, Edit34.text, Edit35.text);
    e.latitude = coordinateDegrees(Edit36.text, Edit37.text, Edit38.text);
    e.altitude = numberOrZero(Edit39);
    e.datumIndex = ComboBox2.itemIndex;
    e.telescopeTypeIndex = ComboBox3.itemIndex;
    e.aperture = numberOrZero(Edit47);
    e.fNumber = numberOrZero(Edit48);
    e.gpsModel.set(Edit49.text);

    recomputeSpectralWeighting();
    // From now on show refills the element boxes from selectedEvent instead of leaving them blank.
    identificationApplied = true;
    ProgressBar2.position = 50;
    MeasurementState& state = form_.state();
    // The flag must be set before stepFlagsChanged tells the main window about it.
    state.stepFlags.identifyDone = true;
    form_.stepFlagsChanged();

    // The control counts in tenths: a diameter of 1.24 gives 12.4 and so position 12, beside the
    // text 1.2. Clamping in 64 bits comes before the narrowing, so a huge value ends at the
    // control's maximum instead of overflowing.
    const std::int64_t diameter = nearest(10 * e.starDiameter);
    form_.UpDown18.position =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(diameter, form_.UpDown18.min, form_.UpDown18.max));
    form_.Edit45.text = fixed(e.starDiameter, 1);
    form_.Edit59.text = Edit16.text;
    form_.Edit60.text = Edit19.text;
    // A light curve on show takes the new title at once.
    if (state.measureMode == MeasureMode::Measured && state.graphContent == GraphContent::LightCurve)
        form_.redrawGraph();

    ProgressBar2.position = 95;
    // The spectral work is finished before the fit can be opened below.
    finishSpectralComputation();
    ProgressBar2.position = 100;
    // A light curve from a file has nothing more to wait for: the fit opens.
    if (form_.lightCurve()) form_.Button23Click();
    port_.processEvents();
    // Holds the full bar on screen for 0.3 seconds before the window disappears.
    port_.sleepMs(300);
    visible = false;
}

void TIdentifire::cancel() {
    // The next show then starts with blank element boxes. Values an earlier apply handed to
    // reportFields, selectedEvent and the main window are not taken back.
    identificationApplied = false;
    visible = false;
}

} // namespace orv::ui
