/*
 * Drives the identification window through real widget events and checks both the widgets and the
 * form objects behind them. Each test builds a Gui, shows the main window and opens the
 * identification window by running a form1 handler inside window.act. Mouse clicks and key strokes
 * then go to widgets found by object name. Text to paste is taken from the scripted port's
 * clipboard, so it has to be set before Button9 is clicked. Outcomes are read back from
 * windows.identifire and form1, the state that the Qt windows show.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "qt/IdentifireWindow.h"
#include "qt/MainWindow.h"
#include "support/TestSupport.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

// The main window and the identification window as the program puts them together.
struct Gui {
    // The order of these members matters: each one uses those above it, so the folder and port
    // come before the forms, and the forms before the Qt windows. Destruction runs the other way,
    // so identify goes while the main window it was given still exists.
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    qt::MainWindow window{windows.form1, &windows.fileInfo, &windows.waitInfo};
    qt::IdentifireWindow identify{windows.identifire, [this] { window.syncFromForm(); }, &window};

    Gui() {
        // Hooked up in the body because the lambda uses identify, which is built after window.
        // This is the path from form to screen; the lambda handed to identify above is the way
        // back, letting the main window take over changes made there.
        window.followWith([this] { identify.follow(); });
    }

    template <class W> W* find(const char* name) { return identify.findChild<W*>(name); }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // Selecting everything first makes the keys replace the old content instead of adding to it.
    // Return ends the entry, which the tests need because they check the text as the form has
    // rewritten it, such as "-5" turned into "-005".
    void type(const char* box, const char* text) {
        auto* e = find<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};

// The two events differ in day, hour, star and object, so a single field is enough to tell which
// one is on screen.
constexpr const char* twoEvents = "<Occultations>\r\n"
                                  "  <Event>\r\n"
                                  "    <Elements>Test,1.0,2024,7,15,3.5,0,0,0.3,0.4</Elements>\r\n"
                                  "    <Star>HIP 12345,0,0,12.30,11.80,11.50,0.8</Star>\r\n"
                                  "    <Object>1234,Some Name,14.0,30.0,1.5</Object>\r\n"
                                  "  </Event>\r\n"
                                  "  <Event>\r\n"
                                  "    <Elements>Test,1.0,2024,7,16,21.25,0,0,0.3,0.4</Elements>\r\n"
                                  "    <Star>TYC 1234-567-1,0,0,10.0,9.5,9.2,0.3</Star>\r\n"
                                  "    <Object>99,Other,15.0,10.0,2.0</Object>\r\n"
                                  "  </Event>\r\n"
                                  "</Occultations>\r\n";

TEST(IdentifireWindowTest, OpensFromBothTabsAndFollowsItsForm) {
    Gui gui;
    gui.window.show();
    EXPECT_FALSE(gui.identify.isVisible());
    auto* fromMeasure = gui.window.findChild<QPushButton*>("SpeedButton11");
    auto* fromPreliminary = gui.window.findChild<QPushButton*>("SpeedButton17");
    ASSERT_TRUE(fromMeasure && fromPreliminary);
    EXPECT_EQ(fromMeasure->text(), "Read Asteroid / Star information\n and Set Observer / Site");
    EXPECT_EQ(fromPreliminary->text(), fromMeasure->text());

    // The handler is called directly, but inside act, so that the follow hook runs afterwards and
    // the Qt window opens.
    gui.window.act([&] { gui.windows.form1.SpeedButton17Click(); });
    EXPECT_TRUE(gui.identify.isVisible());
    EXPECT_EQ(gui.identify.windowTitle(), "Identification");
    EXPECT_EQ(gui.find<QComboBox>("ComboBox1")->placeholderText(), "Country code");
    // A fresh configuration holds no equipment yet.
    EXPECT_EQ(gui.find<QComboBox>("ComboBox3")->currentText(), "Unidentified");
    EXPECT_EQ(gui.find<QComboBox>("ComboBox2")->currentText(), "WGS84");

    // Closing the Qt window must also clear the form's own flag, or form and screen would disagree
    // when the other button opens it again.
    gui.identify.close();
    EXPECT_FALSE(gui.windows.identifire.visible);
    gui.window.act([&] { gui.windows.form1.SpeedButton11Click(); });
    EXPECT_TRUE(gui.identify.isVisible());
}

TEST(IdentifireWindowTest, APersonPastesSelectsTypesAndApplies) {
    Gui gui;
    gui.window.show();
    gui.window.act([&] { gui.windows.form1.SpeedButton11Click(); });
    gui.port.clipboard = twoEvents;
    gui.click("Button9");

    auto* list = gui.find<QListWidget>("ListBox1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "2024 Jul 15 3.5h UT , (1234) Some Name occults HIP 12345");
    // The edit box pads the hour to four characters, hence the leading blank, while the list line
    // above shows the same 3.5 without it.
    EXPECT_EQ(gui.find<QLineEdit>("Edit2")->text(), " 3.5");
    EXPECT_EQ(gui.find<QLineEdit>("Edit9")->text(), "F7");

    // Choosing the second row has to refill the boxes from the second event, replacing what the
    // paste put there from the first.
    list->setCurrentRow(1);
    EXPECT_EQ(gui.find<QLineEdit>("Edit4")->text(), "TYC 1234-567-1");
    EXPECT_EQ(gui.find<QLineEdit>("Edit4")->cursorPosition(), 0) << "a text put in by the program shows its start";
    EXPECT_EQ(gui.find<QLineEdit>("Edit12")->text(), "99");

    gui.type("Edit28", "Ann");
    gui.type("Edit30", "Lee");
    EXPECT_EQ(gui.find<QLineEdit>("Edit31")->text(), "Ann Lee");
    // The form rewrites numbers once they are entered: -5 is padded to three digits behind its
    // sign, and 12.5 below loses its fraction.
    gui.type("Edit33", "-5");
    EXPECT_EQ(gui.find<QLineEdit>("Edit33")->text(), "-005");
    gui.type("Edit47", "12.5");
    EXPECT_EQ(gui.find<QLineEdit>("Edit47")->text(), "12");

    // Applying hides the window and carries the values over to the main form. The longitude text
    // joins the typed degrees "-005" with minutes and seconds, which were not typed here and come
    // out as zeros. Panel19 then turns cyan in the main window.
    gui.click("Button4");
    EXPECT_FALSE(gui.identify.isVisible());
    const ui::TForm1& form = gui.windows.form1;
    EXPECT_TRUE(form.state().stepFlags.identifyDone);
    EXPECT_EQ(form.Edit59.text, gui.windows.identifire.Edit16.text);
    EXPECT_EQ(gui.windows.identifire.reportFields.observerText, "Ann Lee");
    EXPECT_EQ(gui.windows.identifire.reportFields.longitudeText, "-005 00 00.0");
    EXPECT_EQ(gui.window.findChild<QWidget*>("Panel19")->styleSheet().contains("rgb(0, 255, 255)"), true);
}

TEST(IdentifireWindowTest, ASecondTextOfTheSameShapeReplacesTheFirstOnScreen) {
    Gui gui;
    gui.window.show();
    gui.window.act([&] { gui.windows.form1.SpeedButton11Click(); });
    auto* text = gui.find<QPlainTextEdit>("Memo1");
    ASSERT_TRUE(text);
    // Same number of lines and the same last line: only the middle differs.
    std::string other = twoEvents;
    // Both names have nine characters, so the total length is equal as well and gives no hint that
    // the text has changed.
    other.replace(other.find("Some Name"), 9, "Else Name");
    gui.port.clipboard = twoEvents;
    gui.click("Button9");
    EXPECT_NE(text->toPlainText().toStdString().find("Some Name"), std::string::npos);
    gui.port.clipboard = other;
    // The old name must be gone after the second paste, which shows that the text was replaced and
    // not appended.
    gui.click("Button9");
    EXPECT_NE(text->toPlainText().toStdString().find("Else Name"), std::string::npos);
    EXPECT_EQ(text->toPlainText().toStdString().find("Some Name"), std::string::npos);
}

} // namespace
} // namespace orv
