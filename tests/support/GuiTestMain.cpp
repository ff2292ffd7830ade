#include <gtest/gtest.h>

#include <QGuiApplication>

// Test entry point of the tests that need a GUI application (QML views,
// input events). List this file among a test's sources: it takes the place
// of the plain entry point of the test-support library. The tests run with
// the offscreen platform and the software scene graph.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
