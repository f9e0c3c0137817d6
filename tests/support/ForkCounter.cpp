/*
 * Counts forks with a pthread_atfork prepare handler registered on the first call, returning -1
 * where it cannot.
 */
#include "ForkCounter.h"

#include <atomic>

#if defined(__linux__)
 #include <pthread.h>
#endif

namespace TestSupport
{
int countForks()
{
   #if defined(__linux__)
    static std::atomic<int> forks { 0 };
    static const bool registered = pthread_atfork ([] { ++forks; }, nullptr, nullptr) == 0;
    return registered ? forks.load() : -1;
   #else
    return -1;
   #endif
}
}
