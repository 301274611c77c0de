#include <gtest/gtest.h>

#include <QApplication>

// Widgets need one QApplication that outlives every test and goes before Qt's own statics.
int main(int argc, char** argv) {
    // Tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
