#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

// Widgets need one QApplication that outlives every test and goes before Qt's own statics.
int main(int argc, char** argv) {
    // Tests run without a display, on a screen the size of a small laptop's (the offscreen
    // platform reads its screens from a file named in its options).
    std::filesystem::path screens;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        std::error_code error;
        screens = std::filesystem::temp_directory_path(error) /
                  ("orvanta-qt-tests-" + std::to_string(::getpid()) + "-screens.json");
        std::ofstream(screens) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366,)"
                                  R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens.string().c_str());
    }
    QApplication app(argc, argv);
    if (!screens.empty()) {
        std::error_code ignored;
        std::filesystem::remove(screens, ignored);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
