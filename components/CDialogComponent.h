#pragma once

#include "components/IDialogComponent.h"

namespace devadire {

// The common part of the dialog components of this project, over one of the dialog interfaces:
// INITIALISE keeps a copy of the parameters as the state and returns it; RUN hands over to Run(),
// which writes its answers into the state. Any other command delivers nothing and returns 0.
template <typename Interface> class CDialogComponent : public Interface
{
public:
    int32_t Call(int32_t command, int32_t /*flags*/, const CValueSet* parameters, CValueSet*& result) final
    {
        result = nullptr;
        switch (command) {
        case ComponentCommand::INITIALISE:
            // Assigning keeps the state at its address: the caller holds on to it.
            m_state = parameters ? CValueSet(*parameters) : CValueSet();
            m_initialised = true;
            result = &m_state;
            return 1;
        case ComponentCommand::RUN: {
            const CValueSet empty;
            RunAnswer answer = Run(parameters ? *parameters : empty, m_state);
            if (answer.delivered)
                result = &m_state;
            return answer.code;
        }
        default:
            return 0;
        }
    }

    bool IsInitialised() const { return m_initialised; }
    // The state as it stands: the initialisation parameters and the answers not yet taken.
    const CValueSet& State() const { return m_state; }

protected:
    struct RunAnswer
    {
        int32_t code = 0; // the call's return value
        bool delivered = false; // false: the run delivers no result (cancelled)
    };

    // `parameters` is the caller's set, or an empty set when none came.
    virtual RunAnswer Run(const CValueSet& parameters, CValueSet& state) = 0;

private:
    CValueSet m_state;
    bool m_initialised = false;
};

} // namespace devadire
