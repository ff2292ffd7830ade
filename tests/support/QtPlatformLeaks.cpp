// Leak-checker settings for tests with a GUI application; list this file
// among such a test's sources, next to GuiTestMain.cpp.
//
// Qt's offscreen platform plugin never frees its screen objects, and Qt Quick
// keeps one pointer device per touch device for good; the leak checker
// would report both at exit. Qt's libraries have no frame pointers, so the
// allocation stacks are unwound in full to find the platform's creation in
// them; only leaks allocated below them are suppressed.

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
           "leak:QQuickPointerDevice::touchDevice\n";
}
