// Protecting and opening realistic folders, each beside its peer in the same run:
//  - a 200 MiB folder of mixed files (text, already-compressed data, zeros): encrypt beside
//    `tar cf - | gzip -6`, open beside `tar xzf`;
//  - 20,000 small files (100 folders of 200 files of 10 to 3,000 bytes): encrypt beside
//    `tar czf`, open beside `tar xzf`;
//  - the peak resident memory of `devadire-cli encrypt` of the mixed folder;
//  - hiding a 1 MB file in a 24-bit bitmap through the document.
// Counters: the protected file's size, the bytes the operation wrote (write calls, from
// /proc/self/io) and the bytes restored. The folders are made once under $TMPDIR.

#include "components/CComponentSet.h"
#include "document/CDevadireDoc.h"
#include "document/DirectOperations.h"
#include "engine/DocumentResult.h"
#include "platform/ScriptedUserInterface.h"
#include "providers/CPathCarrierCreator.h"
#include "shred/CSecureSpace.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/MixedFolder.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace devadire;

namespace {

// 1 << 20 is 1,048,576 bytes, so every "_MB" counter below is in mebibytes.
constexpr size_t MEGABYTE = 1 << 20;
constexpr const char* PASSWORD = "bench password";

// 100 folders of 200 files of 10 to 3,000 bytes, half text, half random.
void makeSmallFiles(const std::string& folder)
{
    // The fixed seed makes every run build the same files with the same sizes and contents.
    std::mt19937 random(11);
    for (int sub = 0; sub < 100; ++sub) {
        std::string path = folder + "/folder" + std::to_string(sub);
        ::mkdir(path.c_str(), 0700);
        for (int index = 0; index < 200; ++index) {
            // 10 + random() % 2991 yields lengths from 10 to 3,000 bytes inclusive.
            std::string bytes(10 + random() % 2991, '\0');
            for (auto& byte : bytes)
                byte = index % 2 ? static_cast<char>(random()) : static_cast<char>('a' + random() % 6);
            test::writeFile(path + "/file" + std::to_string(index) + ".txt", bytes);
        }
    }
}

// The folder is built on the first call and kept until the process ends, so every small-file
// benchmark, ours and tar's, reads the same files.
const std::string& smallFiles()
{
    static test::TempFolder folder;
    static bool made = false;
    if (!made) {
        makeSmallFiles(folder.path());
        made = true;
    }
    return folder.path();
}

// Bytes this process has passed to write calls so far.
uint64_t bytesWritten()
{
    // The "wchar" field counts bytes handed to write calls, whether or not they reach the disk.
    // Where the file or the field is missing, this returns 0 and the written counters show 0.
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    // The file holds "key: value" pairs, so each pass reads one key together with its number.
    while (io >> key >> value) {
        if (key == "wchar:")
            return value;
    }
    return 0;
}

uint64_t fileSize(const std::string& path)
{
    struct stat st
    {
    };
    // A path that cannot be examined counts as size 0.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool run(const std::string& command)
{
    // Only a shell exit status of 0 counts as success.
    return std::system(command.c_str()) == 0;
}

struct Components
{
    // The carrier creator is made eagerly with default options, and a failure to create it is
    // ignored here.
    Components()
    {
        set.SetCarrierCreatorFactory([] { return std::make_shared<CPathCarrierCreator>(CarrierChoiceOptions{}); });
        (void)set.Create(ComponentKind::CarrierCreator);
    }
    platform::ScriptedUserInterface ui;
    CComponentSet set;
};

// Each call builds its own components and interface, so no state carries over between iterations.
StoreOutcome encrypt(const std::string& folder, const std::string& target,
                     ProtectionFormat format = ProtectionFormat::Classic)
{
    Components components;
    ProtectRequest request;
    request.roots = {{folder, "folder"}};
    request.target = target;
    request.password = SecretString(PASSWORD);
    request.format = format;
    return ProtectFiles(request, components.set, components.ui, {});
}

RestoreOutcome openContainer(const std::string& container, const std::string& destination)
{
    Components components;
    RestoreRequest request;
    request.path = container;
    request.password = SecretString(PASSWORD);
    request.destination = destination;
    return RestoreFiles(request, components.set, {});
}

void encryptBenchmark(benchmark::State& state, const std::string& folder,
                      ProtectionFormat format = ProtectionFormat::Classic)
{
    test::TempFolder out;
    std::string target = out.file("folder.vef");
    uint64_t written = 0;
    uint64_t stored = 0;
    // Every iteration overwrites the same target, so "written" and "stored" hold only the last
    // iteration's figures.
    for (auto _ : state) {
        uint64_t before = bytesWritten();
        StoreOutcome outcome = encrypt(folder, target, format);
        written = bytesWritten() - before;
        stored = outcome.payload.bytesIn;
        if (outcome.result != DocumentResult::OK)
            state.SkipWithError("encrypt failed");
    }
    // Throughput is iterations times the payload's input bytes: 3 iterations of a 200 MiB folder
    // give 600 MiB processed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored));
    // The container size is read after the loop and so is the size of the last save.
    state.counters["container_MB"] = double(fileSize(target)) / MEGABYTE;
    state.counters["written_MB"] = double(written) / MEGABYTE;
}

void openBenchmark(benchmark::State& state, const std::string& folder)
{
    test::TempFolder out;
    std::string target = out.file("folder.vef");
    // The container is made once before the loop, so its creation is not timed.
    if (encrypt(folder, target).result != DocumentResult::OK) {
        state.SkipWithError("cannot make the container");
        return;
    }
    uint64_t written = 0;
    uint64_t restored = 0;
    int round = 0;
    for (auto _ : state) {
        // A new destination each round means no open ever writes into a folder left by an earlier
        // one.
        std::string destination = out.file("open" + std::to_string(round++));
        uint64_t before = bytesWritten();
        RestoreOutcome outcome = openContainer(target, destination);
        written = bytesWritten() - before;
        restored = outcome.bytes;
        if (outcome.result != DocumentResult::OK)
            state.SkipWithError("open failed");
        // Deleting the restored files is excluded from the timing, so only the open itself is
        // measured.
        state.PauseTiming();
        (void)run("rm -rf '" + destination + "'");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(restored));
    state.counters["restored_MB"] = double(restored) / MEGABYTE;
    state.counters["written_MB"] = double(written) / MEGABYTE;
}

// `command` packs `folder` into `archive`.
void tarBenchmark(benchmark::State& state, const std::string& folder, const std::string& command)
{
    test::TempFolder out;
    std::string archive = out.file("folder.tgz");
    std::string shell = command;
    // Both placeholders must appear in the command. If find returns npos, std::string::replace
    // throws std::out_of_range. FOLDER is 6 characters and ARCHIVE 7, so each placeholder is
    // replaced by the quoted path.
    shell.replace(shell.find("FOLDER"), 6, "'" + folder + "'");
    shell.replace(shell.find("ARCHIVE"), 7, "'" + archive + "'");
    for (auto _ : state) {
        if (!run(shell))
            state.SkipWithError("tar failed");
    }
    // Only the archive size is reported; no byte throughput is set for the tar runs.
    state.counters["archive_MB"] = double(fileSize(archive)) / MEGABYTE;
}

void untarBenchmark(benchmark::State& state, const std::string& folder)
{
    test::TempFolder out;
    std::string archive = out.file("folder.tgz");
    // The archive is packed once, untimed, with tar's own gzip level.
    if (!run("tar czf '" + archive + "' -C '" + folder + "' .")) {
        state.SkipWithError("tar failed");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        std::string destination = out.file("open" + std::to_string(round++));
        ::mkdir(destination.c_str(), 0700);
        if (!run("tar xzf '" + archive + "' -C '" + destination + "'"))
            state.SkipWithError("tar failed");
        state.PauseTiming();
        (void)run("rm -rf '" + destination + "'");
        state.ResumeTiming();
    }
}

} // namespace

static void BM_EncryptMixedFolder(benchmark::State& state)
{
    encryptBenchmark(state, test::MixedFolder());
}
// Wall-clock time is used because the work includes file I/O, and the tar peers run in child
// processes whose CPU time the benchmark thread would not count.
BENCHMARK(BM_EncryptMixedFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same in the sealed format: one slow key derivation per save and authenticated chunks.
static void BM_EncryptMixedFolderSealed(benchmark::State& state)
{
    encryptBenchmark(state, test::MixedFolder(), ProtectionFormat::Sealed);
}
BENCHMARK(BM_EncryptMixedFolderSealed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_TarGzip6MixedFolder(benchmark::State& state)
{
    tarBenchmark(state, test::MixedFolder(), "tar cf - -C FOLDER . | gzip -6 > ARCHIVE");
}
BENCHMARK(BM_TarGzip6MixedFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_OpenMixedFolder(benchmark::State& state)
{
    openBenchmark(state, test::MixedFolder());
}
BENCHMARK(BM_OpenMixedFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_TarXzfMixedFolder(benchmark::State& state)
{
    untarBenchmark(state, test::MixedFolder());
}
BENCHMARK(BM_TarXzfMixedFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_EncryptSmallFiles(benchmark::State& state)
{
    encryptBenchmark(state, smallFiles());
}
BENCHMARK(BM_EncryptSmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_TarCzfSmallFiles(benchmark::State& state)
{
    tarBenchmark(state, smallFiles(), "tar czf ARCHIVE -C FOLDER .");
}
BENCHMARK(BM_TarCzfSmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_OpenSmallFiles(benchmark::State& state)
{
    openBenchmark(state, smallFiles());
}
BENCHMARK(BM_OpenSmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void BM_TarXzfSmallFiles(benchmark::State& state)
{
    untarBenchmark(state, smallFiles());
}
BENCHMARK(BM_TarXzfSmallFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The command-line tool as a separate process, for its peak resident memory.
static void BM_CliEncryptMixedFolderPeakMemory(benchmark::State& state)
{
    test::TempFolder out;
    std::string passwordFile = out.file("password");
    // The password file ends in a newline, as a line typed into a file would.
    test::writeFile(passwordFile, std::string(PASSWORD) + "\n");
    std::string target = out.file("cli.vef");
    long peakKiB = 0;
    for (auto _ : state) {
        ::unlink(target.c_str());
        pid_t child = ::fork();
        if (child == 0) {
            // The child's standard output goes to /dev/null so the tool's messages do not mix with
            // the benchmark report.
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(DEVADIRE_CLI, DEVADIRE_CLI, "encrypt", test::MixedFolder().c_str(), "-o", target.c_str(),
                    "--password-file", passwordFile.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct rusage usage
        {
        };
        // A failed fork, a failed wait, a child ended by a signal and a nonzero exit all stop the
        // benchmark with an error.
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            state.SkipWithError("devadire-cli encrypt failed");
            break;
        }
        // wait4 reports the child's own usage, and on Linux ru_maxrss is in KiB, so dividing by
        // 1024 gives MiB.
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    state.counters["peak_RSS_MiB"] = double(peakKiB) / 1024;
}
// One run is enough because the counter is a peak, not an average.
BENCHMARK(BM_CliEncryptMixedFolderPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

static void BM_HideOneMegabyteFileInBitmap(benchmark::State& state)
{
    test::TempFolder out;
    test::TempFolder settings;
    std::string target = out.file("carrier.bmp");
    // About 1.1 MB of data at one bit per byte, with room to spare for the payload's records.
    std::string picture = test::makeBitmap(24, 1024, 3100);
    platform::ScriptedUserInterface ui;
    CComponentSet components;
    CarrierChoiceOptions options;
    options.path = target;
    // The carrier must already exist; each iteration writes the bitmap before saving.
    options.createWhenMissing = false;
    components.SetCarrierCreatorFactory([options] { return std::make_shared<CPathCarrierCreator>(options); });
    (void)components.Create(ComponentKind::CarrierCreator);
    CSecureSpace space(WipeSettings{&ui, platform::Language::English, 0, {}}, platform::RegistryStore(settings.path()));
    CDevadireDoc doc(components, space, ui, {});
    std::string data(MEGABYTE, '\0');
    std::mt19937 random(3);
    for (auto& byte : data)
        byte = static_cast<char>(random());
    // The work folder has to exist before the payload file can be placed in it.
    if (!doc.EnsureWorkFolder()) {
        state.SkipWithError("no working folder");
        return;
    }
    // The payload is written once, and each save hides this same file.
    test::writeFile(doc.WorkFolder() + "/one-megabyte.bin", data);
    for (auto _ : state) {
        // Rewriting the plain bitmap outside the timing makes each save start from the unmodified
        // picture, not from the previous carrier.
        state.PauseTiming();
        test::writeFile(target, picture);
        state.ResumeTiming();
        CDevadireDoc::SaveRequest request;
        request.when = SaveWhen::Always;
        request.kind = DocumentKind::Carrier;
        request.target = target;
        request.password = PASSWORD;
        if (doc.Save(request) != DocumentResult::OK)
            state.SkipWithError("save failed");
    }
    // Throughput counts only the 1 MiB payload per iteration, not the bitmap's size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MEGABYTE));
    (void)doc.Reset();
}
// With no fixed iteration count, the library chooses how many saves to run.
BENCHMARK(BM_HideOneMegabyteFileInBitmap)->Unit(benchmark::kMillisecond);
