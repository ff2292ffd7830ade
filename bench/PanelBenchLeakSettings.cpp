// Leak-checker settings of panel_bench in a sanitizer build. Qt's offscreen
// platform plugin never frees its screen objects, which the leak checker
// would report at exit. Qt's libraries have no frame pointers, so the
// allocation stacks are unwound in full to find the platform's creation in
// them; only leaks allocated below it are suppressed.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}
