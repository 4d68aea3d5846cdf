// Password list records on raw bytes. A list that reads has every entry shown in every column and
// is sorted; stored again and read back, it must give the same stored bytes.

#include "fuzz/FuzzSupport.h"
#include "passwords/CPasswordList.h"

namespace {

using namespace devadire;

fuzz::Bytes storedList(CPasswordList& list)
{
    fuzz::MemorySink sink;
    fuzz::Check(list.WriteList(sink), "a list cannot be stored");
    fuzz::Check(sink.stored.size() == list.StoredSize(), "the stored size is not what was stored");
    return sink.stored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchiveReader reader(data, size);
    CPasswordList list;
    if (list.ReadList(reader).isError()) {
        fuzz::Check(list.IsValid() && list.GetCount() == 0, "a refused list is not a fresh one");
        return 0;
    }
    fuzz::Check(list.IsValid(), "a list that reads is not valid");
    const CValueDate today(2026, 12, 13, 0, 0, 0);
    for (size_t index = 0; index < list.GetCount(); ++index) {
        const CPasswordEntry entry = list.GetEntry(index);
        for (int column = 0; column < 5; ++column)
            entry.GetColumnText(column, today);
        entry.GetDescription();
        entry.GetIconId();
    }
    list.Sort();

    const fuzz::Bytes first = storedList(list);
    CArchiveReader again(first);
    CPasswordList copy;
    fuzz::Check(!copy.ReadList(again).isError(), "a stored list cannot be read back");
    fuzz::Check(copy.GetCount() == list.GetCount(), "a stored list reads back with other entries");
    fuzz::Check(storedList(copy) == first, "a stored list reads back as another");
    return 0;
}
