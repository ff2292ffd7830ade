#include <gtest/gtest.h>

#include <QGuiApplication>

// Test entry point of the tests that need a GUI application (QML views,
// input events). List this file among a test's sources: it takes the place
// of the plain entry point of the test-support library. The tests run with
// Qt's offscreen platform and the software scene graph, also when gtest
// lists them at build time. Their QML engines compile the files anew: no
// compiled copy goes to the cache folder of the caller's home.
int main(int argc, char** argv)
{
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

// Leak-checker settings. Qt's offscreen platform plugin never frees its
// screen objects, and Qt Quick keeps one pointer device per touch device for
// good; the leak checker would report both at exit. Qt's libraries have no
// frame pointers, so the allocation stacks are unwound in full to find the
// platform's creation in them; only leaks allocated below them are
// suppressed. Unwinding is most of the time of a test with a QML engine:
// twelve frames (the default is 30) reach both suppressed creations, which
// lie eight frames or less above the allocation, and keep a leak's report
// readable.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=12";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
           "leak:QQuickPointerDevice::touchDevice\n";
}
