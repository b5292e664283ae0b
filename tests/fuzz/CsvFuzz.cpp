// Fuzz target: the CSV reader (records, header, the date forms) on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "importers/ByteSource.h"
#include "importers/CsvCallReader.h"
#include "tests/fuzz/FuzzSink.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Local times in one zone, whatever the machine's.
    ::setenv("TZ", "Europe/Berlin", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tollmeter::importers::MemoryByteSource source(
        std::span<const char>(reinterpret_cast<const char*>(data), size));
    tollmeter::fuzz::FuzzSink sink;
    tollmeter::importers::CsvCallReader::read(source, sink);
    return 0;
}
