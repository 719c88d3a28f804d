// Bytes of a measurement file (.kr) into the store. Refused files must leave
// the store as it was; accepted ones must write back to the same bytes
// (except the time block's filler, which readers skip).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "measurementfile.h"
#include "tarviktexts.h"

namespace {

class FixedClock : public Clock {
public:
    std::int64_t Now() const override { return 1767333930; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CTarvikDoc* doc = new CTarvikDoc;  // the store is 14 MB: one for the whole run
    static const FixedClock clock;
    // An exactly-sized copy, so any read past the file's end is caught.
    const std::vector<std::uint8_t> file(data, data + size);
    const int countBefore = doc->SampleCount();
    const std::int32_t stampBefore = doc->TimeStamps()[countBefore];

    const FileResult result = measurement_file::Load(file.data(), file.size(), *doc, clock);
    if (!result.ok) {
        if (std::strcmp(result.message.c_str(), tarvik_text::kFileError) != 0) std::abort();
        if (doc->SampleCount() != countBefore || doc->TimeStamps()[countBefore] != stampBefore)
            std::abort();
        return 0;
    }

    const int n = doc->SampleCount();
    if (n < 0 || n > CTarvikDoc::kLastSlot || doc->TimeStamps()[n] != clock.Now()) std::abort();
    std::uint32_t mask = 0;
    std::memcpy(&mask, file.data() + 2, sizeof mask);  // the target is little-endian
    const std::vector<std::uint8_t> written = measurement_file::Serialize(*doc, mask);
    const std::size_t stamps = measurement_file::kHeaderSize + 4 * static_cast<std::size_t>(n);
    const std::size_t values = stamps + 4 * static_cast<std::size_t>(n);
    if (written.size() > file.size() || std::memcmp(written.data(), file.data(), stamps) != 0 ||
        std::memcmp(written.data() + values, file.data() + values, written.size() - values) != 0)
        std::abort();
    return 0;
}
