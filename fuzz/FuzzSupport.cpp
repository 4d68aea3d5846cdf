/*
 * Gives each fuzzer process its own scratch folder, preferring /dev/shm. The folder is made on
 * first use through a function-local static, emptied before every run and removed at exit, and
 * TMPDIR is pointed inside it. Inputs go in through WriteScratchFile and come back through
 * ReadWholeFile, and Check and Fail turn a broken expectation into an abort that the fuzzer
 * records. ReadCarrierStream and ExerciseCarrierLayout drive the carrier engine over a file and
 * hold what the engine announces (stream length, capacity, plain length) against what it then
 * delivers.
 */
#include "fuzz/FuzzSupport.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace devadire::fuzz {

namespace {

// A run that crashed could not remove its folder: folders of processes that are gone are removed.
void removeStaleScratchFolders(const std::string& base)
{
    // Must match the prefix that makeScratchFolder puts before the process id; entries named any
    // other way are left alone.
    const std::string prefix = "devadire-fuzz-";
    std::error_code error;
    // The error_code overload makes an unreadable base give no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // strtol stops at the first non-digit, so "devadire-fuzz-4242" gives 4242. A name with no
        // digits after the prefix gives 0, which the pid > 0 test skips.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 only probes whether the process exists. Only ESRCH counts as gone, so a folder
        // whose process is alive but belongs to someone else (EPERM) is kept.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

// Runs once, through the static in ScratchFolder.
std::string makeScratchFolder()
{
    std::error_code error;
    // /dev/shm keeps scratch writes in memory; when it is not a directory, the system's temporary
    // directory is used.
    std::string base = std::filesystem::is_directory("/dev/shm", error)
        ? "/dev/shm"
        : std::filesystem::temp_directory_path().string();
    // Stale folders are swept before this process's own folder is made.
    removeStaleScratchFolders(base);
    std::string folder = base + "/devadire-fuzz-" + std::to_string(::getpid());
    // A leftover folder with this process's id, from an earlier process that had the same id, is
    // removed so the run starts empty.
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder + "/tmp", error);
    // create_directories clears `error` on success, so only its own failure reaches this test, not
    // one from remove_all.
    if (error) {
        std::fprintf(stderr, "cannot create the scratch folder %s: %s\n", folder.c_str(), error.message().c_str());
        std::abort();
    }
    ::setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
    // A lambda passed to atexit cannot capture, so the folder name is kept in a static that the
    // lambda can reach.
    static std::string removeAtExit;
    removeAtExit = folder;
    // Registered only once, because makeScratchFolder runs only once.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeAtExit, ignored);
    });
    return folder;
}

} // namespace

// The static is initialised on the first call and returns the same reference afterwards, so every
// helper works in one folder.
const std::string& ScratchFolder()
{
    static const std::string folder = makeScratchFolder();
    return folder;
}

void ClearScratch()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), error)) {
        std::error_code ignored;
        // Owner permissions are added first, so files or folders that the code under test made
        // read-only or unsearchable can still be removed.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(entry.path(), ignored);
    }
    // The tmp folder that TMPDIR names was removed along with everything else and must exist again
    // before the next run.
    std::filesystem::create_directories(ScratchFolder() + "/tmp", error);
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // With size 0 the write is skipped, so a null `data` is accepted (ExerciseCarrierLayout passes
    // nullptr, 0) and the file is created empty.
    if (size > 0)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Checked after close, because a failed flush on close also sets the stream's fail state.
    Check(static_cast<bool>(out), "cannot write the input to the scratch folder");
    return path;
}

// A missing or unreadable file gives an empty vector, not an error.
Bytes ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Sorted, so that listings can be compared whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

EngineCallback AnswerYes()
{
    // Only MESSAGE notices get ANSWER_YES; every other kind gets 0.
    return [](const EngineNotice& notice) { return notice.kind == EngineKind::MESSAGE ? ANSWER_YES : 0; };
}

bool MemorySource::Read(void* bytes, size_t count)
{
    // All or nothing: m_at never exceeds m_size, so the difference cannot wrap. With 10 bytes and
    // m_at at 8, a request for 3 is refused and m_at stays 8.
    if (count > m_size - m_at)
        return false;
    // A zero count skips memcpy, so a source over null with size 0 never copies from a null
    // pointer.
    if (count > 0)
        std::memcpy(bytes, m_data + m_at, count);
    m_at += count;
    return true;
}

Bytes ReadCarrierStream(const std::string& path, const std::string& password, bool& opened)
{
    Bytes stream;
    CCryptedCarrier carrier;
    opened = carrier.Open(path, OpenMode::Read, AnswerYes(), password, LENGTH_NOT_GIVEN, true);
    if (opened) {
        // The length announced once Open succeeds must fit the capacity, and it bounds every byte
        // read afterwards.
        const uint32_t announced = carrier.Remaining();
        Check(announced <= carrier.Capacity(), "the stream claims more than the carrier holds");
        uint8_t buffer[4096];
        for (;;) {
            // A return of 0 ends the loop. A carrier that goes on returning bytes past `announced`
            // is stopped by the check below, not left to loop.
            const size_t got = carrier.Read(buffer, sizeof buffer);
            Check(got <= sizeof buffer, "Read delivered more than asked for");
            if (got == 0)
                break;
            stream.insert(stream.end(), buffer, buffer + got);
            Check(stream.size() <= announced, "Read delivered more than the stream length");
        }
    }
    // Called whether or not Open took the file.
    carrier.Close();
    return stream;
}

void ExerciseCarrierLayout(const std::string& path, CarrierFormat format)
{
    auto layout = InspectCarrierLayout(path, format);
    // A file that the layout check refuses, or reports as Unsupported, has nothing to rewrite.
    if (layout.isError() || layout.value().status == LayoutStatus::Unsupported)
        return;
    // The rewrite lands next to the input inside the scratch folder; fileName yields the bare name
    // that WriteScratchFile expects.
    const std::string plain = path + ".plain";
    WriteScratchFile(platform::fileName(plain), nullptr, 0);
    auto written = WritePlainCarrier(path, plain, format);
    Check(!written.isError(), "a carrier found rewritable could not be rewritten");
    // The size announced by the first inspection must equal the size of the file actually written.
    Check(ReadWholeFile(plain).size() == layout.value().plainLength,
          "the plain layout has another length than announced");
    auto again = InspectCarrierLayout(plain, format);
    Check(!again.isError() && again.value().status == LayoutStatus::Plain, "the rewritten carrier is not plain");
    // Reached only when `again` holds a value, since the previous Check aborts otherwise.
    Check(again.value().plainLength == layout.value().plainLength, "the rewritten carrier changed its length");
}

} // namespace devadire::fuzz
