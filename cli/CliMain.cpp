// tollmeter-cli: the application's figures in a terminal.
#include <sqlite3.h>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/TollmeterCli.h"
#include "platform/DeviceLocale.h"

int main(int argc, char** argv) {
    // A run reads the whole range of the store once. Through a memory map
    // every page it read would stay resident in the tool (some 65 MB for a
    // year of a million calls); SQLite's own page cache reads the pages in
    // a few megabytes. Set before SQLite starts, it caps every connection's
    // mmap_size at 0.
    sqlite3_config(SQLITE_CONFIG_MMAP_SIZE, sqlite3_int64{0}, sqlite3_int64{0});
    std::ios::sync_with_stdio(false);
    tollmeter::DeviceLocale::applyToProcess();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = tollmeter::cli::kExitFailure;
    try {
        tollmeter::cli::TollmeterCli cli;
        status = cli.run(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "tollmeter-cli: unexpected failure: " << error.what() << '\n';
        status = tollmeter::cli::kExitFailure;
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "tollmeter-cli: cannot write the output\n";
        return tollmeter::cli::kExitFailure;
    }
    return status;
}
