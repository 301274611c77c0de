/*
 * Checks what the main form does with its configuration file while it is being constructed. Each
 * test prepares a temporary folder, builds the form on it and then reads the controls, the stored
 * folders and the messages on the scripted port. The cases are a missing file, a file with stored
 * values, an unusable one, and an installed program whose old file is carried to the user's own
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "ui/MainForm.h"

namespace orv {
namespace {

using test::TempDir;

TEST(MainFormTest, StartUpCreatesTheConfigurationBesideTheProgramAndReadsIt) {
    TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::TForm1 form(port, programFolder.path());
    EXPECT_TRUE(port.messages.empty());
    ASSERT_NE(form.config(), nullptr);
    EXPECT_EQ(form.config()->path(), programFolder / "OrvConfig.txt");
    EXPECT_TRUE(std::filesystem::exists(programFolder / "OrvConfig.txt"));
    EXPECT_EQ(form.Memo8.lines.size(), 37u);
    EXPECT_EQ(form.Edit56.text, "11");
    // The font size lives in two controls, the text box and its up-down, which must agree.
    EXPECT_EQ(form.UpDown20.position, 11);
    EXPECT_EQ(form.RadioGroup5.itemIndex, 0);
    EXPECT_EQ(form.PageControl1.pages.size(), 7u);
    EXPECT_EQ(form.PageControl1.activePageIndex, ui::TForm1::PreliminaryTab);
}

TEST(MainFormTest, StoredFoldersAndFontSettingsReachTheirControls) {
    TempDir programFolder;
    {
        // The inner block ends this ConfigFile before the form opens the same path, so the form
        // can get the values only from the disk.
        ConfigFile config(programFolder / "OrvConfig.txt");
        ASSERT_TRUE(config.loadOrCreateConfig());
        ASSERT_TRUE(config.storeFolder(WorkFolder::Video, "/data/videos"));
        ASSERT_TRUE(config.storeGraphFontSize("14"));
        ASSERT_TRUE(config.storeGraphFontRate(2));
    }
    ui::ScriptedUiPort port;
    ui::TForm1 form(port, programFolder.path());
    EXPECT_EQ(form.Edit49.text, "/data/videos");
    EXPECT_EQ(form.configDir().videoFolder, "/data/videos");
    EXPECT_EQ(form.Edit56.text, "14");
    EXPECT_EQ(form.UpDown20.position, 14);
    EXPECT_EQ(form.RadioGroup5.itemIndex, 2);
}

TEST(MainFormTest, AnUnusableConfigurationIsReportedAndLeftAlone) {
    TempDir programFolder;
    // A folder under the file's name can be neither read nor written as a file, which forces the
    // failure without touching permissions.
    std::filesystem::create_directory(programFolder / "OrvConfig.txt");
    ui::ScriptedUiPort port;
    ui::TForm1 form(port, programFolder.path());
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_NE(port.messages[0].text.find("configuration file could not be used"), std::string::npos);
    EXPECT_TRUE(form.Memo8.lines.empty());
    // The form still starts, with the same font size of 11 as a fresh configuration gives.
    EXPECT_EQ(form.Edit56.text, "11");
    EXPECT_TRUE(std::filesystem::is_directory(programFolder / "OrvConfig.txt"));
    EXPECT_EQ(form.PageControl1.pages.size(), 7u);
}

#if !defined(_WIN32) && !defined(__APPLE__)
// Left out on Windows and macOS, as it relies on the usr/bin layout and XDG_CONFIG_HOME.
TEST(MainFormTest, AnInstalledProgramSaysItCarriedItsOldSettingsOver) {
    TempDir base;
    const std::filesystem::path bin = base / "usr" / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(base / "usr" / "share" / "orvanta");
    test::writeBytes(bin / "OrvConfig.txt", "  [Video     ] /data/old\r\n");
    // Points the user's configuration into the temporary folder for the whole test, so the real
    // settings of whoever runs it stay out of play.
    test::ScopedVariable xdg("XDG_CONFIG_HOME", (base / "xdg").string());
    const std::filesystem::path userFile = base / "xdg" / "orvanta" / "OrvConfig.txt";

    ui::ScriptedUiPort port;
    ui::TForm1 form(port, bin);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].kind, ui::MessageKind::Information);
    EXPECT_NE(port.messages[0].text.find("were carried into"), std::string::npos) << port.messages[0].text;
    ASSERT_NE(form.config(), nullptr);
    EXPECT_EQ(form.config()->path(), userFile);
    ASSERT_TRUE(form.configLocation());
    EXPECT_EQ(form.configLocation()->reason, ConfigReason::Installed);
    EXPECT_EQ(form.configDir().videoFolder, "/data/old");

    // The next start reads the user's file alone and says nothing.
    ui::ScriptedUiPort again;
    // Has its own port, so the message from the first start cannot be mistaken for a new one.
    ui::TForm1 next(again, bin);
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(next.config()->path(), userFile);
}
#endif

} // namespace
} // namespace orv
