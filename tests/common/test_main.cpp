// Test entry of every test executable: a QApplication on the offscreen platform, so widget
// tests run without a display.
#include <gtest/gtest.h>

#include <QApplication>

// Qt and the libraries under the process-wide services keep some allocations until the process
// ends; leak reports of those say nothing about our code.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
