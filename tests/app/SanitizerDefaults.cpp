// Qt 5.15's offscreen platform never frees its screen and cursor when the
// QApplication ends. The stacks of those blocks pass through Qt's libraries,
// which the fast unwinder cannot walk, so the suppression needs full stacks.
// Both hooks are read only by sanitizer builds; the environment still wins.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}
