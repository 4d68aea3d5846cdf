#pragma once

#include <functional>
#include <string>

namespace devadire {

enum class WorkingCopyEvent {
    Created, // a working copy now exists at the path (again, when a new file replaced it)
    Gone, // it was renamed into place or removed
};

// Told about every working copy the carrier engine makes beside a carrier or container
// (".VII_*"), so that a front end can have it cleaned up should the program end before the
// engine could remove it. The engine itself knows nothing of how that is done.
using WorkingCopyObserver = std::function<void(const std::string& path, WorkingCopyEvent event)>;

// Replaces the observer; an empty function means none. Set it once at program start, before any
// carrier is opened.
void SetWorkingCopyObserver(WorkingCopyObserver observer);

// Tells the observer, if there is one.
void NotifyWorkingCopy(const std::string& path, WorkingCopyEvent event);

} // namespace devadire
