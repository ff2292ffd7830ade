#pragma once

namespace testsupport {

// Whether the tests are built with ThreadSanitizer. It reports a mutex that
// is misused on purpose and stops a thread that joins itself, so the tests of
// the board's reports on such failures cannot run under it.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

} // namespace testsupport
