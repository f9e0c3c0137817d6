#pragma once

namespace TestSupport
{
/** Processes forked by this process since the first call, whatever code forks them (a
    pthread_atfork handler runs at every fork, a loaded module's included); -1 where they cannot
    be counted (off Linux). */
int countForks();
}
