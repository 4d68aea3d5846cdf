#pragma once

namespace devadire {

class CValueSet;

// What a view component (the explorer, KeyLink 3D, Password Management) tells the view that the
// front end plugs into it. Every hook has a harmless default, so a view overrides only what it
// needs. Calls come from the one thread that runs the program.
class IComponentView
{
public:
    virtual ~IComponentView() = default;

    virtual void OnInitialise() { } // 20
    virtual void OnApplicationStarted() { } // 21
    // False keeps the application open (24).
    virtual bool MayCloseApplication() { return true; }
    virtual void OnExit() { } // 25: the component is about to be deleted
    virtual void OnLayoutChanged() { } // 40
    // Take the entries the view needs (60).
    virtual void ApplySettings(const CValueSet&) { }
    // Write the view's current values into the set (61).
    virtual void CollectSettings(CValueSet&) { }
    virtual void OnInFront() { } // 400
    virtual void OnNotInFront() { } // 410
    // Overlays: false keeps the overlay shown (414).
    virtual bool MayHide() { return true; }
    virtual void OnBecameExclusive() { } // 450
    virtual void OnStoppedBeingExclusive() { } // 460
    // A window message that the main frame passes on (5000); null when none came with it.
    virtual void OnWindowMessage(void*) { }
};

} // namespace devadire
