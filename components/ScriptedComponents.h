#pragma once

#include "components/CDialogComponent.h"
#include "components/ICarrierCreatorComponent.h"
#include "components/IGraphicConverterComponent.h"
#include "components/IPasswordComponent.h"
#include "components/IPasswordGeneratorComponent.h"
#include "components/IRandomComponent.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace devadire {

// Components for tests: they answer from a script and record every call, so that code which uses
// the components can be tested without a terminal or a window.

// One scripted answer of a dialog component.
struct ScriptedAnswer
{
    int32_t code = 1; // the call's return value
    bool delivered = true; // false: no result (cancelled)
    CValueSet values; // written into the state, each element replacing the one with its tag
};

// A dialog component that answers runs from a queue. A run with an empty queue delivers nothing,
// returns 0 and is counted, so that a test can fail on runs it did not expect.
template <typename Interface> class CScriptedDialogComponent : public CDialogComponent<Interface>
{
public:
    using typename CDialogComponent<Interface>::RunAnswer;

    void Queue(ScriptedAnswer answer) { m_answers.push_back(std::move(answer)); }
    // The parameter sets of the runs so far, in order.
    const std::vector<CValueSet>& Runs() const { return m_runs; }
    size_t UnscriptedRuns() const { return m_unscripted; }
    size_t PendingAnswers() const { return m_answers.size(); }

protected:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override
    {
        m_runs.push_back(parameters);
        if (m_answers.empty()) {
            ++m_unscripted;
            return {};
        }
        ScriptedAnswer answer = std::move(m_answers.front());
        m_answers.pop_front();
        for (size_t i = 0; i < answer.values.Count(); ++i)
            state.Set(answer.values.At(i).Tag(), answer.values.At(i));
        return {answer.code, answer.delivered};
    }

private:
    std::deque<ScriptedAnswer> m_answers;
    std::vector<CValueSet> m_runs;
    size_t m_unscripted = 0;
};

class CScriptedPasswordComponent final : public CScriptedDialogComponent<IPasswordComponent>
{
public:
    // The user enters `password` (UTF-8).
    void QueuePassword(const std::string& password);
    // The user cancels.
    void QueueCancel();
};

class CScriptedPasswordGenerator final : public CScriptedDialogComponent<IPasswordGeneratorComponent>
{
public:
    void QueuePassword(const std::string& password, int32_t code = 1);
    void QueueCancel();
};

class CScriptedRandomComponent final : public CScriptedDialogComponent<IRandomComponent>
{
public:
    void QueueBytes(const std::vector<uint8_t>& bytes, int32_t code = 1);
    void QueueCancel();
};

// The carrier chooser for tests: each operation takes the next answer from one queue, in call
// order. Without an answer a choice fails (1) and a check refuses (0); such calls are counted.
class CScriptedCarrierCreator final : public ICarrierCreatorComponent
{
public:
    enum class Operation { Choose, ChooseForBytes, Update, Check };

    struct Call
    {
        Operation operation = Operation::Choose;
        std::string text; // mode 0
        std::string path; // mode 2 and check
        std::string secondPath; // mode 2
        uint32_t number = 0; // mode 1 bytes, mode 2 number, check needed bytes
        uint32_t second = 0; // check
    };

    struct Answer
    {
        int32_t result = CHOICE_OK; // the return value (a check's answer)
        // Modes 0 and 1: A and B. Mode 2 and check: the updated path in `chosen`, the check's
        // second path in `temporaryCopy`.
        CarrierPaths paths;
    };

    void QueueAnswer(Answer answer) { m_answers.push_back(std::move(answer)); }
    const std::vector<Call>& Calls() const { return m_calls; }
    size_t UnscriptedCalls() const { return m_unscripted; }
    size_t PendingAnswers() const { return m_answers.size(); }

    int32_t ChooseCarrier(const std::string& text, CarrierPaths& paths) override;
    int32_t ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths) override;
    int32_t UpdateCarrier(const std::string& path, uint32_t number, const std::string& secondPath,
                          std::string& updatedPath) override;
    int32_t CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t second, std::string& updatedPath,
                         std::string& secondPath) override;

private:
    Answer Next(Call call, int32_t unscriptedResult);

    std::deque<Answer> m_answers;
    std::vector<Call> m_calls;
    size_t m_unscripted = 0;
};

// A carrier chooser for tests that accepts whatever path it is given to update or check (and
// counts the checks); it chooses nothing itself.
class CAcceptingCarrierCreator final : public ICarrierCreatorComponent
{
public:
    int32_t ChooseCarrier(const std::string&, CarrierPaths&) override { return 1; }
    int32_t ChooseCarrierForBytes(uint32_t, CarrierPaths&) override { return 1; }
    int32_t UpdateCarrier(const std::string& path, uint32_t, const std::string&, std::string& updated) override
    {
        updated = path;
        return CHOICE_OK;
    }
    int32_t CheckCarrier(const std::string&, uint32_t, uint32_t, std::string&, std::string&) override
    {
        ++checks;
        return CHECK_USABLE;
    }
    int checks = 0;
};

// The graphic converter for tests: fixed answers, every call recorded, no files touched.
class CScriptedGraphicConverter final : public IGraphicConverterComponent
{
public:
    enum class Operation { Query, ConvertGif, ConvertPcx };

    struct Call
    {
        Operation operation = Operation::Query;
        std::string source;
        std::string target;
        int32_t reserved = 0;
    };

    void SetQueryAnswer(int32_t flag) { m_queryAnswer = flag; }
    void SetConversionResult(uint8_t result) { m_conversionResult = result; }
    const std::vector<Call>& Calls() const { return m_calls; }

    int32_t QueryImage(const std::string& path) override;
    void ConvertGifToBmp(const std::string& source, const std::string& target, int32_t reserved,
                         uint8_t& result) override;
    void ConvertPcxToBmp(const std::string& source, const std::string& target, int32_t reserved,
                         uint8_t& result) override;

private:
    int32_t m_queryAnswer = 1;
    uint8_t m_conversionResult = CONVERSION_OK;
    std::vector<Call> m_calls;
};

} // namespace devadire
