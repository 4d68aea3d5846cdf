// Text carriers: the text test, the line scan, the line reader at the reading limit, and the
// carrier stream read from the file. The scan and the reader must agree on the lines.

#include "engine/TextCarrier.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    fuzz::ClearScratch();
    const std::string path = fuzz::WriteScratchFile("input.txt", data, size);
    IsTextFile(path);

    auto scan = ScanTextLines(path);
    fuzz::Check(!scan.isError(), "a readable file cannot be scanned");
    auto file = platform::File::open(path, platform::FileMode::Read);
    fuzz::Check(!file.isError(), "the input cannot be opened");
    LineReader reader(file.value());
    std::string line;
    std::string end;
    uint64_t lines = 0;
    uint64_t longest = 0;
    for (;;) {
        auto more = reader.ReadLine(line, end, MAX_LINE_READING);
        fuzz::Check(!more.isError(), "reading a line failed");
        if (!more.value())
            break;
        fuzz::Check(end.empty() || end == "\n" || end == "\r\n", "a line end that is not one");
        fuzz::Check(reader.Consumed() <= size, "consumed more than the file holds");
        ++lines;
        longest = std::max<uint64_t>(longest, line.size());
    }
    if (scan.value().longestLine <= MAX_LINE_READING) {
        fuzz::Check(reader.Consumed() == size, "the reader stopped before the end");
        fuzz::Check(lines == scan.value().lines, "the reader and the scan count different lines");
        fuzz::Check(longest == scan.value().longestLine, "the reader and the scan find different longest lines");
    }

    bool opened = false;
    fuzz::ReadCarrierStream(path, "fuzz", opened);
    return 0;
}
