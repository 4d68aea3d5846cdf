/*
 * Fills the answer queues of the test components and implements the scripted carrier chooser and
 * graphic converter. Dialog answers become ScriptedAnswer values whose sets the shared template
 * writes into the state on the next run. Every carrier operation records a Call and then takes the
 * front of one shared queue through Next, so answers must be queued in the order the calls will
 * come.
 */
#include "components/ScriptedComponents.h"

#include "platform/TextCodec.h"

namespace devadire {

namespace {

// Code 0 and delivered false with an empty set: the run changes no state and delivers no result.
ScriptedAnswer cancelled()
{
    ScriptedAnswer answer;
    answer.code = 0;
    answer.delivered = false;
    return answer;
}

} // namespace

void CScriptedPasswordComponent::QueuePassword(const std::string& password)
{
    ScriptedAnswer answer;
    // Code and delivered keep their defaults 1 and true; the text is converted to stored bytes,
    // the form the sets hold.
    answer.values.SetText(PasswordTag::TEXT, platform::toStoredText(password));
    Queue(std::move(answer));
}

void CScriptedPasswordComponent::QueueCancel()
{
    Queue(cancelled());
}

void CScriptedPasswordGenerator::QueuePassword(const std::string& password, int32_t code)
{
    ScriptedAnswer answer;
    answer.code = code;
    // Any code can be queued, so a test can return a password with a code other than 1, which
    // callers must ignore.
    answer.values.SetText(GeneratorTag::PASSWORD, platform::toStoredText(password));
    Queue(std::move(answer));
}

void CScriptedPasswordGenerator::QueueCancel()
{
    Queue(cancelled());
}

void CScriptedRandomComponent::QueueBytes(const std::vector<uint8_t>& bytes, int32_t code)
{
    ScriptedAnswer answer;
    answer.code = code;
    answer.values.Set(RandomTag::BLOCK, CTypedValue::Block(bytes.data(), bytes.size()));
    Queue(std::move(answer));
}

void CScriptedRandomComponent::QueueCancel()
{
    Queue(cancelled());
}

// Records first, so Calls() includes unscripted calls. An empty queue counts the call and answers
// unscriptedResult with empty paths; otherwise the front answer is taken whatever operation it was
// queued for.
CScriptedCarrierCreator::Answer CScriptedCarrierCreator::Next(Call call, int32_t unscriptedResult)
{
    m_calls.push_back(std::move(call));
    if (m_answers.empty()) {
        ++m_unscripted;
        Answer answer;
        answer.result = unscriptedResult;
        return answer;
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

int32_t CScriptedCarrierCreator::ChooseCarrier(const std::string& text, CarrierPaths& paths)
{
    Call call;
    call.operation = Operation::Choose;
    call.text = text;
    // The paths are copied whole, so an unscripted choice also clears both.
    Answer answer = Next(std::move(call), 1);
    paths = answer.paths;
    return answer.result;
}

int32_t CScriptedCarrierCreator::ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths)
{
    Call call;
    call.operation = Operation::ChooseForBytes;
    call.number = bytes;
    Answer answer = Next(std::move(call), 1);
    paths = answer.paths;
    return answer.result;
}

int32_t CScriptedCarrierCreator::UpdateCarrier(const std::string& path, uint32_t number, const std::string& secondPath,
                                               std::string& updatedPath)
{
    Call call;
    call.operation = Operation::Update;
    call.path = path;
    call.number = number;
    call.secondPath = secondPath;
    Answer answer = Next(std::move(call), 1);
    updatedPath = answer.paths.chosen;
    return answer.result;
}

int32_t CScriptedCarrierCreator::CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t second,
                                              std::string& updatedPath, std::string& secondPath)
{
    Call call;
    call.operation = Operation::Check;
    call.path = path;
    call.number = neededBytes;
    call.second = second;
    // Unscripted, a check refuses with 0; chosen becomes the updated path and temporaryCopy the
    // second path.
    Answer answer = Next(std::move(call), 0);
    updatedPath = answer.paths.chosen;
    secondPath = answer.paths.temporaryCopy;
    return answer.result;
}

int32_t CScriptedGraphicConverter::QueryImage(const std::string& path)
{
    // Answers the flag set with SetQueryAnswer, 1 unless changed; a query has no target.
    m_calls.push_back({Operation::Query, path, {}, 0});
    return m_queryAnswer;
}

void CScriptedGraphicConverter::ConvertGifToBmp(const std::string& source, const std::string& target, int32_t reserved,
                                                uint8_t& result)
{
    m_calls.push_back({Operation::ConvertGif, source, target, reserved});
    result = m_conversionResult;
}

void CScriptedGraphicConverter::ConvertPcxToBmp(const std::string& source, const std::string& target, int32_t reserved,
                                                uint8_t& result)
{
    m_calls.push_back({Operation::ConvertPcx, source, target, reserved});
    result = m_conversionResult;
}

} // namespace devadire
