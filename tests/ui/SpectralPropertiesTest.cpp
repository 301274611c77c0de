/*
 * Checks how the camera sensitivity table gets from its text file into the form's memo, camera
 * list and spectral model, and how the charts are drawn from that model. Program writes the file
 * first and then creates the windows, because the table is read as they are built. Later changes
 * to the file take effect through loadSensitivity. The camera chosen in the list and the model's
 * camera row are separate: opening a chart moves the row, while reading a new list does not.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Numeric.h"
#include "support/TestSupport.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using test::TempDir;
using ui::TForm1;

// One wavelength column and ten cameras, some of them quoted. The quotes must be gone in the
// camera list but kept in the memo, which shows the raw line.
const std::string header = "nm,\"IMX290\",\"QHY174\",C,D,E,\"Watec\",G,H,I,J";

// A sensitivity file with `dataLines` lines; camera j reads j * 5 % everywhere, camera 6 `sixth`.
std::string sensitivityFile(int dataLines = spectralSteps, const std::string& sixth = "50",
                            const std::string& head = header) {
    std::string text = head;
    text += "\r\n";
    for (int k = 0; k < dataLines; ++k) {
        text += std::to_string(wavelengthAtStep(k));
        for (int j = 1; j <= sensitivityCameras; ++j) {
            text += ',';
            // The sixth camera gets its own text so that a test can tell it from the 5 * j rule,
            // which would give 30, or can put something there that is no number.
            text += j == 6 ? sixth : std::to_string(5 * j);
        }
        text += "\r\n";
    }
    return text;
}

// Rows are compared with this array by ==, so a percentage must turn into exactly the same value:
// 10 must read as 0.10.
SpectralArray flat(double v) {
    SpectralArray a;
    a.fill(v);
    return a;
}

// The program's folder holds the file (when given) before the windows are made.
struct Program {
    TempDir programFolder;
    ui::ScriptedUiPort port;
    // Held by pointer so that the constructor can write the file before the windows exist. It is
    // declared last, so the windows go before the port and folder they were given.
    std::unique_ptr<ui::OrvantaWindows> windows;

    // An empty text means that no file is written at all, which is not the same as an empty file.
    explicit Program(const std::string& file = {}) {
        if (!file.empty()) writeFile(file);
        windows = std::make_unique<ui::OrvantaWindows>(port, programFolder.path());
    }
    TForm1& form() { return windows->form1; }
    void writeFile(const std::string& text) { test::writeBytes(programFolder / sensitivityFileName, text); }
    std::size_t warnings() const {
        return static_cast<std::size_t>(
            std::count_if(port.messages.begin(), port.messages.end(),
                          [](const auto& m) { return m.kind == ui::MessageKind::Warning; }));
    }
};

TEST(SpectralFormTest, StartUpReadsTheTableIntoTheMemoAndTheCameraList) {
    Program p(sensitivityFile());
    const TForm1& form = p.form();
    EXPECT_TRUE(p.port.messages.empty());
    // The header and one line for each of the 81 spectral steps.
    ASSERT_EQ(form.Memo2.lines.size(), 82u);
    EXPECT_EQ(form.Memo2.lines[0], header);
    const std::vector<std::string> items{"Undefined", "IMX290", "QHY174", "C", "D", "E",
                                         "Watec",     "G",      "H",      "I", "J"};
    EXPECT_EQ(form.ComboBox4.items, items);
    // Three ways of counting meet here. cameraNames starts at 0, so the sixth camera is entry 5;
    // the list has "Undefined" in front, so it is item 6; the table's rows start at 1, so row(2)
    // is the second camera with 10 %.
    EXPECT_EQ(form.spectral().cameraNames[5], "Watec");
    EXPECT_EQ(form.spectral().modelCameraRow, 0);
    EXPECT_EQ(form.spectral().modelSensitivity(), flat(1.0)) << "Undefined until the chart is opened";
    EXPECT_EQ(form.spectral().table.row(2), flat(0.10));
}

TEST(SpectralFormTest, TheInstalledShareFolderServesWhenNothingIsBesideTheProgram) {
    TempDir prefix;
    // The program folder is prefix/bin and holds no table, so the file has to be found by way of
    // the neighbouring share folder.
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "orvanta");
    test::writeBytes(prefix / "share" / "orvanta" / sensitivityFileName, sensitivityFile());
    // Installed, the program keeps its settings in the user's folder: this test's own.
    test::ScopedVariable xdg("XDG_CONFIG_HOME", (prefix / "config").string());
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, prefix / "bin");
    // "Undefined" and the ten cameras.
    EXPECT_EQ(windows.form1.ComboBox4.items.size(), 11u);
    EXPECT_EQ(windows.form1.spectral().table.row(1), flat(0.05));
}

TEST(SpectralFormTest, EveryChartClickOpensAFurtherWindowAndMovesTheModelToTheSixthCamera) {
    Program p(sensitivityFile());
    TForm1& form = p.form();
    EXPECT_FALSE(p.windows->spectralProperties.visible) << "the start-up window is never shown";

    form.Button10Click();
    ASSERT_EQ(form.spectralCharts().size(), 1u);
    const ui::TSpectralProperties& first = *form.spectralCharts()[0];
    EXPECT_TRUE(first.visible);
    EXPECT_EQ(first.caption, "SpectralProperties");
    EXPECT_EQ(first.clientWidth, 409);
    EXPECT_EQ(first.clientHeight, 572);
    EXPECT_EQ(first.Image1.canvas.width(), 393);
    EXPECT_EQ(first.Image1.canvas.height(), 457);
    EXPECT_EQ(first.Button1.caption, "Add");
    EXPECT_EQ(first.Button2.caption, "Clear");
    EXPECT_EQ(form.spectral().modelCameraRow, 6);
    EXPECT_EQ(form.spectral().modelSensitivity(), flat(0.5));

    // The camera curve (blue) shows the sixth camera at 50 %; before any weight build the star
    // curve and the product lie on the axis.
    std::vector<std::pair<Rgb, std::vector<Point>>> curves;
    Rgb pen{};
    for (const DrawOp& op : first.Image1.canvas.ops()) {
        // A polyline carries no colour of its own in this check; it is drawn with the pen set
        // last, so the loop remembers that pen.
        if (op.kind == DrawOp::Kind::Pen) pen = op.colour;
        if (op.kind == DrawOp::Kind::Polyline) curves.push_back({pen, op.points});
    }
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[0].first, (Rgb{0, 0, 255}));
    // Step k lies at x = 40 + 4k and a value v at y = 350 - 300v. Step 40 at 50 % is therefore
    // (200, 200), and a zero curve runs along y = 350.
    EXPECT_EQ(curves[0].second[40], (Point{200, 200}));
    EXPECT_EQ(curves[2].second[40], (Point{200, 350}));
    EXPECT_EQ(curves[3].second[40], (Point{200, 350}));

    // A later weight build changes what the next chart shows; the first stays as it was drawn.
    const auto firstOps = first.Image1.canvas.ops().size();
    // Set by hand in place of a weight build. The next chart reads these values when it is opened.
    form.spectral().star = flat(1.0);
    form.spectral().air = flat(0.8);
    form.Button10Click();
    ASSERT_EQ(form.spectralCharts().size(), 2u);
    EXPECT_TRUE(form.spectralCharts()[0]->visible);
    EXPECT_EQ(form.spectralCharts()[0]->Image1.canvas.ops().size(), firstOps);
    const auto& ops = form.spectralCharts()[1]->Image1.canvas.ops();
    // The product is the last of the four curves, so the search runs from the end. By the scale
    // above, 0.4 lies at 350 - 120 = 230.
    const auto product = std::find_if(ops.rbegin(), ops.rend(),
                                      [](const DrawOp& op) { return op.kind == DrawOp::Kind::Polyline; });
    ASSERT_NE(product, ops.rend());
    EXPECT_EQ(product->points[0], (Point{40, 230})) << "1 x 0.5 x 0.8";
}

TEST(SpectralFormTest, WithoutAFileEveryCameraIsFlatAndNothingIsReported) {
    Program p;
    TForm1& form = p.form();
    EXPECT_TRUE(p.port.messages.empty());
    EXPECT_TRUE(form.ComboBox4.items.empty());
    EXPECT_TRUE(form.Memo2.lines.empty());
    form.Button10Click();
    // The model moves to row 6 even without a table, where the row reads 1.0 throughout.
    EXPECT_EQ(form.spectral().modelCameraRow, 6);
    EXPECT_EQ(form.spectral().modelSensitivity(), flat(1.0));

    // A file that appears later is read at the next loading; one that goes away again leaves the
    // memo and the list as they were and the cameras flat.
    p.writeFile(sensitivityFile());
    form.loadSensitivity();
    EXPECT_EQ(form.ComboBox4.items.size(), 11u);
    // The row chosen by the chart click is still 6, so the new table shows in the model without
    // another click.
    EXPECT_EQ(form.spectral().modelSensitivity(), flat(0.5));
    std::filesystem::remove(p.programFolder / sensitivityFileName);
    form.loadSensitivity();
    EXPECT_EQ(form.ComboBox4.items.size(), 11u);
    EXPECT_EQ(form.Memo2.lines.size(), 82u);
    EXPECT_EQ(form.spectral().modelSensitivity(), flat(1.0));
    // A file that is absent or has been removed counts as a normal state and brings up no message.
    EXPECT_TRUE(p.port.messages.empty());
}

TEST(SpectralFormTest, AnIncompleteFileIsReportedOnceUntilItsProblemChanges) {
    // Thirty lines fill steps 0 to 29, so step 30, which is 550 nm, is the first without a value.
    Program p(sensitivityFile(30));
    TForm1& form = p.form();
    ASSERT_EQ(p.warnings(), 1u);
    EXPECT_NE(p.port.messages[0].text.find("not a complete table"), std::string::npos)
        << p.port.messages[0].text;
    EXPECT_NE(p.port.messages[0].text.find("from 550 nm on"), std::string::npos);
    // The rows read so far keep their values; the program goes on.
    EXPECT_DOUBLE_EQ(form.spectral().table.at(1, 29), 0.05);
    // Steps that the file does not reach stay at the flat value of 1.0.
    EXPECT_EQ(form.spectral().table.at(1, 30), 1.0);

    form.loadSensitivity(); // as before a fit
    EXPECT_EQ(p.warnings(), 1u);
    p.writeFile(sensitivityFile(spectralSteps, "n/a"));
    form.loadSensitivity();
    ASSERT_EQ(p.warnings(), 2u);
    EXPECT_NE(p.port.messages.back().text.find("not a percentage"), std::string::npos);
    // Reading a complete table clears the remembered problem. The same short file afterwards
    // counts as new and brings the total to three.
    p.writeFile(sensitivityFile());
    form.loadSensitivity();
    p.writeFile(sensitivityFile(30));
    form.loadSensitivity();
    EXPECT_EQ(p.warnings(), 3u) << "a problem that comes back after a good file is shown again";
}

TEST(SpectralFormTest, CameraSelectionSurvivesARereadOfTheSameList) {
    Program p(sensitivityFile());
    TForm1& form = p.form();
    form.ComboBox4.itemIndex = 2;
    form.loadSensitivity();
    EXPECT_EQ(form.ComboBox4.itemIndex, 2);
    // Only three names for ten columns of values: the list keeps its full length and the places
    // without a name stay empty.
    p.writeFile(sensitivityFile(spectralSteps, "50", "nm,X,Y,Z"));
    form.loadSensitivity();
    EXPECT_EQ(form.ComboBox4.itemIndex, -1) << "a different list starts without a selection";
    EXPECT_EQ(form.ComboBox4.items[1], "X");
    EXPECT_EQ(form.ComboBox4.items[10], "");
    EXPECT_EQ(form.spectral().modelCameraRow, 0) << "the list never moves the model's camera";
}

TEST(SpectralFormTest, OpeningAVideoPreselectsTheCameraFromTheLoadedList) {
    Program p(sensitivityFile());
    TempDir videos;
    test::writeStampedSer(videos / "v.ser", 64, 48, 8, test::stampsEvery(20, 400'000));
    // The section name gives the camera. It does not occur in the list as written, yet ASI290MM
    // has to lead to the entry IMX290, which is item 1 after "Undefined".
    test::writeBytes(videos / "v.CameraSettings.txt", "[ZWO ASI290MM]\r\nSharpCapVersion=4.1.11757.0\r\n");
    p.form().openVideo(videos / "v.ser");
    ASSERT_TRUE(p.form().state().videoLoaded);
    EXPECT_EQ(p.form().ComboBox4.itemIndex, 1);
    EXPECT_EQ(p.form().ComboBox4.items[1], "IMX290");
}

} // namespace
} // namespace orv
