// Fuzz target: the Android call-log reader (expat) on any bytes.
#include <cstddef>
#include <cstdint>

#include "importers/AndroidXmlReader.h"
#include "importers/ByteSource.h"
#include "tests/fuzz/FuzzSink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tollmeter::importers::MemoryByteSource source(
        std::span<const char>(reinterpret_cast<const char*>(data), size));
    tollmeter::fuzz::FuzzSink sink;
    tollmeter::importers::AndroidXmlReader::read(source, sink);
    return 0;
}
