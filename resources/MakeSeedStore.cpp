// Writes the seed call store of the application bundle: an empty table
// `call` and its date index.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/CallStoreSchema.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed_store OUTPUT\n");
        return 2;
    }
    std::filesystem::path path = argv[1];
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::string error;
    if (!tollmeter::CallStoreSchema::createStore(path, error)) {
        std::fprintf(stderr, "make_seed_store: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
