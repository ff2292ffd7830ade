#include <gtest/gtest.h>

#include <QCoreApplication>

// Test entry point: a Qt application object exists for every test.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
