/*
 * Keeps a process-wide pool of workspaces behind one mutex. borrow hands out the most recently
 * returned one or makes a new one, and the lease's destructor puts it back while there is room.
 * The pool is reached only with idleLock held.
 */
#include "capture/ScanWorkspace.h"

#include <QMutex>
#include <QThreadPool>

#include <vector>

namespace {

QMutex& idleLock()
{
    static QMutex mutex;
    return mutex;
}

std::vector<std::unique_ptr<ScanWorkspace>>& idle()
{
    static std::vector<std::unique_ptr<ScanWorkspace>> workspaces;
    return workspaces;
}

} // namespace

ScanWorkspace::Lease ScanWorkspace::borrow()
{
    {
        QMutexLocker locker(&idleLock());
        if (!idle().empty()) {
            std::unique_ptr<ScanWorkspace> w = std::move(idle().back());
            idle().pop_back();
            return Lease(std::move(w));
        }
    }
    return Lease(std::make_unique<ScanWorkspace>());
}

ScanWorkspace::Lease::~Lease()
{
    // Null once the lease has been moved from, so a workspace goes back once.
    if (!m_workspace)
        return;
    QMutexLocker locker(&idleLock());
    if (int(idle().size()) < keptAtMost())
        idle().push_back(std::move(m_workspace));
    // Otherwise the workspace is freed as the lease ends.
}

int ScanWorkspace::idleCount()
{
    QMutexLocker locker(&idleLock());
    return int(idle().size());
}

int ScanWorkspace::keptAtMost()
{
    return qMax(1, QThreadPool::globalInstance()->maxThreadCount());
}

void ScanWorkspace::releaseIdle()
{
    // Declared before the locker, so it is destroyed after it: the memory is freed with the lock
    // already released.
    std::vector<std::unique_ptr<ScanWorkspace>> released;
    QMutexLocker locker(&idleLock());
    released.swap(idle());
}
