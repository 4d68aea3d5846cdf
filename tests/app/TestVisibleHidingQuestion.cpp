/*
 * Tests VisibleHidingQuestion, which is built from the settings and a user interface and then
 * called with a DetectabilityVerdict. When asking is on, it shows a Yes/No box with the figures
 * and answers whether to save the carrier anyway. When asking is off, it answers true without
 * showing anything. visibleHiding builds one warning verdict through JudgeDetectability, and the
 * second test varies that verdict to check each reason's text in both languages.
 */
#include "app/VisibleHidingQuestion.h"

#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "platform/ScriptedUserInterface.h"

#include <gtest/gtest.h>

using namespace devadire;

namespace {

// Bits replaced in a tenth of a picture's units: the estimate rose from 0.01 to 0.11.
DetectabilityVerdict visibleHiding()
{
    CarrierAnalysis before;
    before.measured = true;
    // All three channels start at rate 0.01 with standard error 0.002, and only channel 1 rises,
    // to 0.11, after hiding.
    SamplePairStatistics clean;
    clean.rate = 0.01;
    clean.standardError = 0.002;
    before.channels = {clean, clean, clean};
    CarrierAnalysis after = before;
    after.channels[1].rate = 0.11;
    // 800 of 8000 units carry hidden bits, which the message shows as "Fill: 10.0 %".
    CarrierFill fill;
    fill.units = 8000;
    fill.bitsHidden = 800;
    return JudgeDetectability(before, after, fill);
}

} // namespace

TEST(VisibleHidingQuestion, AsksWithTheFiguresUnlessTurnedOff)
{
    const DetectabilityVerdict verdict = visibleHiding();
    // ASSERT, because every check below assumes a verdict that warns.
    ASSERT_TRUE(verdict.warn);
    CValueSet settings;
    SetDefaults(settings);
    // Each answer is scripted in turn: Yes lets the save go on (true), and No stops it (false).
    for (int answer : {platform::ANSWER_YES, platform::ANSWER_NO}) {
        platform::ScriptedUserInterface ui;
        ui.queueAnswer(answer);
        EXPECT_EQ(VisibleHidingQuestion(settings, ui)(verdict), answer == platform::ANSWER_YES);
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        const std::string text = ui.messageBoxes()[0].text;
        EXPECT_EQ(ui.messageBoxes()[0].buttons, platform::MessageButtons::YesNo);
        EXPECT_NE(text.find("The hidden data can be detected: sample pair analysis rose by 0.100"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Fill: 10.0 %"), std::string::npos) << text;
        // The rates after hiding are listed per channel with three decimals, followed by the rates
        // before hiding.
        EXPECT_NE(text.find("0.010 0.110 0.010 (before hiding: 0.010 0.010 0.010)"), std::string::npos) << text;
        EXPECT_NE(text.find("Save the carrier anyway?"), std::string::npos) << text;
    }

    // With the question turned off, no box is shown and the callable answers true, so saving goes
    // ahead.
    settings.SetByte(SETTING_ASK_BEFORE_VISIBLE_HIDING, 0);
    platform::ScriptedUserInterface ui;
    EXPECT_TRUE(VisibleHidingQuestion(settings, ui)(verdict));
    EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST(VisibleHidingQuestion, EachReasonInTheActiveLanguageWithNoPlaceholderLeft)
{
    DetectabilityVerdict rose = visibleHiding();
    // Builds two derived verdicts. The first has no rise but half the units filled with ±1
    // embedding, 4000 of 8000, shown as 50.0 %. The second has the same fill with replaced bits
    // and is marked unreliable. Each gets its own reason text.
    DetectabilityVerdict matchingFill = rose;
    matchingFill.rise = 0;
    matchingFill.fill.embedding = Embedding::Matching;
    matchingFill.fill.bitsHidden = 4000;
    DetectabilityVerdict replacedFill = matchingFill;
    replacedFill.fill.embedding = Embedding::Replace;
    replacedFill.reliable = false;
    struct Case
    {
        // Held by reference. This is valid because the verdicts are declared before the cases
        // array and outlive it.
        const DetectabilityVerdict& verdict;
        Language language;
        const char* expected;
    };
    const Case cases[] = {
        {rose, Language::English, "sample pair analysis rose by 0.100"},
        {matchingFill, Language::English, "at a fill above 25 % even ±1 embedding"},
        {replacedFill, Language::English, "replaced bits show above a fill of 2 %"},
        {rose, Language::German, "Die Sample-Pair-Analyse stieg um 0.100"},
        {matchingFill, Language::German, "Füllung: 50.0 % der Einheiten der Trägerdatei, ±1-Einbettung"},
        {replacedFill, Language::German, "Ersetzte Bits zeigen sich ab einer Füllung von 2 %"},
    };
    CValueSet settings;
    SetDefaults(settings);
    for (const Case& c : cases) {
        // The message follows the active language. It is set back to English after the loop so
        // that later tests start from English.
        SetActiveLanguage(c.language);
        platform::ScriptedUserInterface ui;
        ui.queueAnswer(platform::ANSWER_NO);
        EXPECT_FALSE(VisibleHidingQuestion(settings, ui)(c.verdict));
        ASSERT_EQ(ui.messageBoxes().size(), 1u);
        const std::string text = ui.messageBoxes()[0].text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        // No unfilled %s may remain in any reason text, in either language.
        EXPECT_EQ(text.find("%s"), std::string::npos) << text;
    }
    SetActiveLanguage(Language::English);
}
