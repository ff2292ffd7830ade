#include <gtest/gtest.h>

#include <QCoreApplication>

// Test entry point: a Qt application object exists for every test. A QML
// engine of a test compiles its files anew: no compiled copy goes to the
// cache folder of the caller's home.
int main(int argc, char** argv)
{
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
