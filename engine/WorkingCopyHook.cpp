/*
 * Holds one process-wide observer in a function-local static, and forwards working-copy events to
 * it only when one is set.
 */
#include "engine/WorkingCopyHook.h"

#include <utility>

namespace devadire {

namespace {

WorkingCopyObserver& observer()
{
    static WorkingCopyObserver s_observer;
    return s_observer;
}

} // namespace

void SetWorkingCopyObserver(WorkingCopyObserver newObserver)
{
    observer() = std::move(newObserver);
}

void NotifyWorkingCopy(const std::string& path, WorkingCopyEvent event)
{
    if (observer())
        observer()(path, event);
}

} // namespace devadire
