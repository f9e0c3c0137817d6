// Options the test executable gives AddressSanitizer and ThreadSanitizer before the environment's
// ASAN_OPTIONS / TSAN_OPTIONS (which may still override them).
//
// allocator_may_return_null: a request beyond what a sanitizer's allocator can hand out stops the
// process by default. Tests that ask for impossible sizes on purpose (8 TB of samples) prove how
// the code meets a failing allocator; with this option the allocator fails as the system one
// does, with null, and the test still proves it.

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define ZEP2_TESTS_UNDER_ASAN 1
 #endif
 #if __has_feature(thread_sanitizer)
  #define ZEP2_TESTS_UNDER_TSAN 1
 #endif
#endif

#if defined(__SANITIZE_ADDRESS__)
 #define ZEP2_TESTS_UNDER_ASAN 1
#endif

#if defined(__SANITIZE_THREAD__)
 #define ZEP2_TESTS_UNDER_TSAN 1
#endif

#if ZEP2_TESTS_UNDER_ASAN
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

#if ZEP2_TESTS_UNDER_TSAN
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
