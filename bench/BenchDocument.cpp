// The document operations on a realistic folder: encrypting and opening 200 MB of mixed files
// (text, already-compressed data and zeros), beside `tar cz` of the same folder, and hiding a
// 1 MB file in a 24-bit bitmap.
//
// The folder is made once under $TMPDIR; the working folders are shredded outside the timing.

#include "components/CComponentSet.h"
#include "document/CDevadireDoc.h"
#include "platform/ScriptedUserInterface.h"
#include "providers/CPathCarrierCreator.h"
#include "shred/CSecureSpace.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <sys/stat.h>

using namespace devadire;

namespace {

constexpr size_t MEGABYTE = 1 << 20;
constexpr const char* PASSWORD = "bench password";

// 200 MB in 40 files of 5 MB: 16 of text, 12 of random bytes (as compressed data is), 12 of zeros.
void makeMixedFolder(const std::string& folder)
{
    std::mt19937 random(7);
    const char* words[] = {"meadow", "river ", "letter", "winter", "garden", "window", "silver", "lantern"};
    for (int index = 0; index < 40; ++index) {
        std::string kind = index < 16 ? "text" : index < 28 ? "packed" : "zeros";
        std::string sub = folder + "/" + kind;
        ::mkdir(sub.c_str(), 0700);
        std::string bytes(5 * MEGABYTE, '\0');
        if (kind == "text") {
            for (size_t at = 0; at + 8 <= bytes.size(); at += 7) {
                const char* word = words[random() % 8];
                bytes.replace(at, 6, word, 6);
                bytes[at + 6] = (random() % 9 == 0) ? '\n' : ' ';
            }
        } else if (kind == "packed") {
            for (auto& byte : bytes)
                byte = static_cast<char>(random());
        }
        test::writeFile(sub + "/" + kind + std::to_string(index) + ".dat", bytes);
    }
}

struct Session
{
    explicit Session(const std::string& carrier)
        : space(WipeSettings{&ui, platform::Language::English, 0, {}}, platform::RegistryStore(settings.path()))
        , doc(components, space, ui, {})
    {
        CarrierChoiceOptions options;
        options.path = carrier;
        options.createWhenMissing = false;
        components.SetCarrierCreatorFactory([options] { return std::make_shared<CPathCarrierCreator>(options); });
        (void)components.Create(ComponentKind::CarrierCreator);
    }

    test::TempFolder settings;
    platform::ScriptedUserInterface ui;
    CComponentSet components;
    CSecureSpace space;
    CDevadireDoc doc;
};

const std::string& mixedFolder()
{
    static test::TempFolder folder;
    static bool made = false;
    if (!made) {
        makeMixedFolder(folder.path());
        made = true;
    }
    return folder.path();
}

} // namespace

static void BM_EncryptMixedFolder(benchmark::State& state)
{
    test::TempFolder out;
    std::string target = out.file("mixed.vef");
    Session session(target);
    if (!session.doc.EnsureWorkFolder()
        || std::system(("cp -a '" + mixedFolder() + "/.' '" + session.doc.WorkFolder() + "'").c_str()) != 0) {
        state.SkipWithError("cannot fill the working folder");
        return;
    }
    for (auto _ : state) {
        CDevadireDoc::SaveRequest request;
        request.when = SaveWhen::Always;
        request.target = target;
        request.password = PASSWORD;
        if (session.doc.Save(request) != DocumentResult::OK)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(session.doc.BytesIn()));
    state.counters["container_MB"] = double(test::readFile(target).size()) / MEGABYTE;
}
BENCHMARK(BM_EncryptMixedFolder)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

static void BM_OpenMixedFolder(benchmark::State& state)
{
    test::TempFolder out;
    std::string target = out.file("mixed.vef");
    {
        Session writer(target);
        CDevadireDoc::SaveRequest request;
        request.target = target;
        request.password = PASSWORD;
        if (!writer.doc.EnsureWorkFolder()
            || std::system(("cp -a '" + mixedFolder() + "/.' '" + writer.doc.WorkFolder() + "'").c_str()) != 0
            || writer.doc.Save(request) != DocumentResult::OK) {
            state.SkipWithError("cannot make the container");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<Session>(target);
        state.ResumeTiming();
        CDevadireDoc::LoadRequest request;
        request.path = target;
        request.password = PASSWORD;
        if (reader->doc.Load(request) != DocumentResult::OK)
            state.SkipWithError("load failed");
        state.PauseTiming();
        reader.reset(); // shreds the working folder
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(200 * MEGABYTE));
}
BENCHMARK(BM_OpenMixedFolder)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same folder through `tar cz`, for comparison (no encryption).
static void BM_TarCzMixedFolder(benchmark::State& state)
{
    test::TempFolder out;
    std::string command = "tar czf '" + out.file("mixed.tgz") + "' -C '" + mixedFolder() + "' .";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("tar failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(200 * MEGABYTE));
    state.counters["archive_MB"] = double(test::readFile(out.file("mixed.tgz")).size()) / MEGABYTE;
}
BENCHMARK(BM_TarCzMixedFolder)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

static void BM_HideOneMegabyteFileInBitmap(benchmark::State& state)
{
    test::TempFolder out;
    std::string target = out.file("carrier.bmp");
    // About 1.1 MB of data at one bit per byte, with room to spare for the payload's records.
    std::string picture = test::makeBitmap(24, 1024, 3100);
    Session session(target);
    std::string data(MEGABYTE, '\0');
    std::mt19937 random(3);
    for (auto& byte : data)
        byte = static_cast<char>(random());
    if (!session.doc.EnsureWorkFolder()) {
        state.SkipWithError("no working folder");
        return;
    }
    test::writeFile(session.doc.WorkFolder() + "/one-megabyte.bin", data);
    for (auto _ : state) {
        state.PauseTiming();
        test::writeFile(target, picture);
        state.ResumeTiming();
        CDevadireDoc::SaveRequest request;
        request.when = SaveWhen::Always;
        request.kind = DocumentKind::Carrier;
        request.target = target;
        request.password = PASSWORD;
        if (session.doc.Save(request) != DocumentResult::OK)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MEGABYTE));
}
BENCHMARK(BM_HideOneMegabyteFileInBitmap)->Unit(benchmark::kMillisecond);
