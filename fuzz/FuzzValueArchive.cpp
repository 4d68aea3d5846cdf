// The value archive reader: records are read one after another until the input ends or a record
// is refused. Every record that is taken is stored again; reading that back must give the same
// bytes once more.

#include "fuzz/FuzzSupport.h"
#include "values/CArchiveReader.h"
#include "values/CArchiveWriter.h"
#include "values/CValueNode.h"

namespace {

using namespace devadire;

fuzz::Bytes storedBytes(const CTypedValue& value)
{
    CArchiveWriter writer;
    value.Store(writer);
    return writer.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchiveReader reader(data, size);
    while (!reader.AtEnd()) {
        CTypedValue value;
        const size_t before = reader.Position();
        if (value.Load(reader).isError())
            break;
        fuzz::Check(reader.Position() > before, "a record that takes no bytes");
        value.Validate();
        CValueNode(value).IsValidNode();

        const fuzz::Bytes first = storedBytes(value);
        CArchiveReader again(first);
        CTypedValue copy;
        fuzz::Check(!copy.Load(again).isError(), "a stored record cannot be read back");
        fuzz::Check(again.AtEnd(), "a stored record is read back shorter");
        fuzz::Check(storedBytes(copy) == first, "a stored record reads back as another");

        value.Sort();
    }
    return 0;
}
