#include "components/IDialogComponent.h"

namespace devadire {

CTypedValue HelpCallbackValue(const HelpCallback& callback)
{
    if (!callback)
        return CTypedValue();
    return CTypedValue::Reference(&callback, static_cast<int32_t>(sizeof(HelpCallback)));
}

const HelpCallback* HelpCallbackAt(const CValueSet& parameters, ValueTag tag)
{
    const CTypedValue* value = parameters.Find(tag);
    // The size tells a help callback from a reference to something else.
    if (!value || value->Type() != ValueType::Reference || value->Size() != static_cast<int32_t>(sizeof(HelpCallback)))
        return nullptr;
    return static_cast<const HelpCallback*>(value->ReferenceValue());
}

} // namespace devadire
