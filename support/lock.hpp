// Lock files: a file created exclusively whose content is the owner's
// process id in decimal followed by one zero byte. Programs that run at the
// same time coordinate through them; a waiting process breaks a lock whose
// modification time has not changed for 10 seconds.
#pragma once

#include <cstdint>

namespace mvx {

// Progress callback of lockfile and waitunlock: (user value, lock file
// name, seconds); returns 0 to go on, anything else to give up. At the end
// it is called once more with the negated status as its seconds.
using LockCallback = int (*)(void* user, const char* name, int seconds);

// One attempt: 0 when the lock is now the caller's (created, or already
// holding the caller's process id), -1 when another process holds it, -2
// on any other failure.
int trylock(const char* name);
// The lock file's modification time when its content is process id `pid`,
// else 0.
int64_t checklock(const char* name, uint32_t pid);
// Takes the lock, waiting as needed; returns the stamp (the lock file's
// modification time). status: 0 taken, 1 taken after removing a stale lock,
// 2 failed, 3 given up by the callback.
int64_t lockfile(const char* name, int32_t& status);
// Releases the caller's lock: status 1 removed, 2 not removed (also when
// the file holds another process's id: that lock is not ours to remove).
void unlockfile(const char* name, int32_t& status);
// 1 when the lock file still exists and its modification time is less than
// 6 seconds after `stamp`, else 0 (also for a stamp of 0).
int lockstillheld(const char* name, int64_t stamp);
// Waits until the file is gone. status: 0 gone, 1 removed after the
// time-out (seconds; negative means 10), 2 not removable, 3 given up.
void waitunlock(const char* name, int32_t& status, int timeout_seconds);
void setlockcallback(LockCallback callback, void* user);
void setwaitcallback(LockCallback callback, void* user);
// Diagnostics of the ownership test and of the waiting on standard output.
void setlockverbose(int on);

// Verbose off, no callbacks (tests).
void reset_lock();

}  // namespace mvx
