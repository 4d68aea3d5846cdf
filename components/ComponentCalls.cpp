/*
 * Wraps each call to an external component. The dialog calls (password, generator, random) build a
 * request value set and pass it to runDialog. runDialog sends RUN and replaces the request with
 * the answers, then clearAnswer removes the answer tag from the component's kept state. Text
 * answers are turned from stored bytes into a SecretString, and the intermediate copy is wiped.
 * The carrier calls reset their output paths before calling and again on failure. ConvertGraphic
 * chooses by the lowered last three characters of both paths.
 */
#include "components/ComponentCalls.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace devadire {

namespace {

// One run of a dialog component. Afterwards `parameters` holds the answers: the component's
// state copied over it, or, for a component that keeps no state, the run's result.
struct DialogRun
{
    // False when the kind has no dialog component; no call was made.
    bool available = false;
    // Whether the call returned a non-null result.
    bool delivered = false;
    // The RUN call's return value.
    int32_t code = 0;
};

DialogRun runDialog(CComponentSet& components, ComponentKind kind, CValueSet& parameters)
{
    DialogRun run;
    IDialogComponent* dialog = components.Dialog(kind);
    if (!dialog)
        return run;
    run.available = true;
    CValueSet* result = nullptr;
    run.code = dialog->Call(ComponentCommand::RUN, COMPONENT_CALL_FLAGS, &parameters, result);
    run.delivered = result != nullptr;
    // The kept state is preferred over the result; then the result; otherwise an empty set.
    if (CValueSet* state = components.State(kind))
        parameters = *state;
    else if (result)
        parameters = *result;
    else
        parameters = CValueSet(); // no answers at all: nothing of the request may pass for one
    return run;
}

// The answer has been copied out: the component's state keeps no second copy of it.
void clearAnswer(CComponentSet& components, ComponentKind kind, ValueTag tag)
{
    // Without a kept state there is nothing to remove.
    if (CValueSet* state = components.State(kind))
        state->Remove(tag);
}

SecretString textAnswer(const CValueSet& answers, ValueTag tag)
{
    const CTypedValue* value = answers.Find(tag);
    // Only Text and String values count as text; any other type gives an empty answer.
    if (!value || (value->Type() != ValueType::Text && value->Type() != ValueType::String))
        return SecretString();
    std::string stored(value->TextView());
    SecretString text(platform::fromStoredText(stored));
    // The plain stored copy is wiped once the converted secret exists.
    WipeString(stored);
    return text;
}

std::string lastThreeLowered(const std::string& path)
{
    // Paths of three characters or fewer are taken whole: "Photo.GIF" gives "gif", "ab" gives
    // "ab".
    std::string ending = path.size() > 3 ? path.substr(path.size() - 3) : path;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

} // namespace

SecretString AskPassword(CComponentSet& components, const PasswordRequest& request)
{
    // The same flag goes out under both EXISTING and EXISTING_AGAIN.
    const uint8_t existing = request.purpose == PasswordPurpose::Existing ? 1 : 0;
    CValueSet parameters;
    parameters.SetText(PasswordTag::FILE, platform::toStoredText(request.file));
    parameters.SetByte(PasswordTag::EXISTING, existing);
    parameters.SetText(PasswordTag::TEXT, platform::toStoredText(request.prompt));
    parameters.SetByte(PasswordTag::EXISTING_AGAIN, existing);
    parameters.SetByte(PasswordTag::RESERVED, 0);
    parameters.SetByte(PasswordTag::OPTION, request.option);
    parameters.SetText(PasswordTag::EXTRA_TEXT, platform::toStoredText(request.extraText));
    parameters.SetText(PasswordTag::EXTRA_TEXT_2, "");

    DialogRun run = runDialog(components, ComponentKind::Password, parameters);
    if (!run.available)
        return SecretString();
    // Cleared before the delivered check, so even a cancelled run leaves no password in the state.
    clearAnswer(components, ComponentKind::Password, PasswordTag::TEXT);
    if (!run.delivered)
        return SecretString();
    return textAnswer(parameters, PasswordTag::TEXT);
}

SecretString GeneratePassword(CComponentSet& components, GeneratorCaller caller)
{
    CValueSet parameters;
    parameters.SetByte(GeneratorTag::FROM_ENTRY_EDITOR, static_cast<uint8_t>(caller));
    DialogRun run = runDialog(components, ComponentKind::PasswordGenerator, parameters);
    if (!run.available)
        return SecretString();
    clearAnswer(components, ComponentKind::PasswordGenerator, GeneratorTag::PASSWORD);
    // Success here means a return code of 1, whereas AskPassword goes by whether a result was
    // delivered.
    if (run.code != 1)
        return SecretString();
    return textAnswer(parameters, GeneratorTag::PASSWORD);
}

bool CollectRandom(CComponentSet& components, uint8_t* buffer, size_t count)
{
    // The size must fit the signed 32-bit BLOCK value. Larger requests fail before any call.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    CValueSet parameters;
    parameters.SetLong(RandomTag::BLOCK, static_cast<int32_t>(count));
    DialogRun run = runDialog(components, ComponentKind::Random, parameters);
    if (!run.available)
        return false;
    // BLOCK carries the requested size as a long and the answer as a block.
    clearAnswer(components, ComponentKind::Random, RandomTag::BLOCK);
    const CTypedValue* block = parameters.Find(RandomTag::BLOCK);
    // A wrong type or length fails without touching the buffer: asking for 16 and receiving 15
    // bytes returns false.
    if (run.code != 1 || !block || block->Type() != ValueType::Block || block->Bytes().size() != count)
        return false;
    // Skipped for zero so that an empty request never reads through the buffer pointer.
    if (count > 0)
        std::memcpy(buffer, block->Bytes().data(), count);
    return true;
}

bool ChooseExistingCarrier(CComponentSet& components, const std::string& text, CarrierPaths& paths)
{
    paths = CarrierPaths();
    ICarrierCreatorComponent* chooser = components.CarrierCreator();
    if (chooser && chooser->ChooseCarrier(text, paths) == ICarrierCreatorComponent::CHOICE_OK)
        return true;
    // Cleared again so a refused choice passes on no half-filled paths.
    paths = CarrierPaths();
    return false;
}

bool ChooseCarrierForBytes(CComponentSet& components, uint32_t bytes, CarrierPaths& paths)
{
    paths = CarrierPaths();
    ICarrierCreatorComponent* chooser = components.CarrierCreator();
    if (chooser && chooser->ChooseCarrierForBytes(bytes, paths) == ICarrierCreatorComponent::CHOICE_OK)
        return true;
    paths = CarrierPaths();
    return false;
}

bool UpdateChosenCarrier(CComponentSet& components, const std::string& path, uint32_t number,
                         const std::string& secondPath, std::string& updatedPath)
{
    updatedPath.clear();
    ICarrierCreatorComponent* chooser = components.CarrierCreator();
    if (chooser && chooser->UpdateCarrier(path, number, secondPath, updatedPath) == ICarrierCreatorComponent::CHOICE_OK)
        return true;
    // Cleared again so a refused update passes on no path.
    updatedPath.clear();
    return false;
}

bool CheckChosenCarrier(CComponentSet& components, const std::string& path, uint32_t neededBytes, uint32_t second,
                        std::string& updatedPath, std::string& secondPath)
{
    updatedPath.clear();
    secondPath.clear();
    ICarrierCreatorComponent* chooser = components.CarrierCreator();
    if (!chooser)
        return false;
    return chooser->CheckCarrier(path, neededBytes, second, updatedPath, secondPath)
        == ICarrierCreatorComponent::CHECK_USABLE;
}

uint8_t ConvertGraphic(CComponentSet& components, platform::IUserInterface& userInterface, const std::string& source,
                       const std::string& target)
{
    IGraphicConverterComponent* converter = components.GraphicConverter();
    if (!converter) {
        // Shown before anything else is checked, and the call is refused.
        userInterface.messageBox("INTERNAL ERROR: GConvert API not initialized", platform::MessageButtons::Ok,
                                 platform::MessageIcon::Error);
        return CONVERT_REFUSED;
    }
    const std::string from = lastThreeLowered(source);
    const std::string to = lastThreeLowered(target);
    // Equal endings are refused before the converter is queried, as in "a.bmp" to "b.bmp".
    if (from == to)
        return CONVERT_REFUSED;
    if (from != "gif" && from != "pcx" && from != "bmp" && from != "dib")
        return CONVERT_REFUSED;
    // The source is queried before the target ending is checked. An unusable source with any
    // target gives CONVERT_SOURCE_UNUSABLE, and a usable GIF with a ".png" target gives
    // CONVERT_REFUSED.
    if (converter->QueryImage(source) == 0)
        return CONVERT_SOURCE_UNUSABLE;
    if (to != "bmp" && to != "dib")
        return CONVERT_REFUSED;
    // A BMP or DIB source with a BMP or DIB target (for example "a.bmp" to "b.dib") takes neither
    // branch below and keeps this value.
    uint8_t result = CONVERT_REFUSED;
    if (from == "gif")
        converter->ConvertGifToBmp(source, target, 0, result);
    else if (from == "pcx")
        converter->ConvertPcxToBmp(source, target, 0, result);
    return result;
}

} // namespace devadire
