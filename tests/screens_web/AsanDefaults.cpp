// Default AddressSanitizer options of this test program (ASAN_OPTIONS still adds to and
// overrides them).
//
// Qt WebEngine runs Chromium's browser side inside the test process, and Chromium frees some of
// its objects through a base-class pointer of a smaller type with sized delete, which the
// new-delete-type-mismatch check reports on the first page load, inside libQt6WebEngineCore,
// before any code of ours runs. That check has no per-library suppression, so this program, and
// only this one, turns it off; every other check (overflows, use after free, double free, UB)
// stays on.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_WEB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_WEB_TEST_ASAN 1
#endif
#endif

#ifdef KORVANE_WEB_TEST_ASAN
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
