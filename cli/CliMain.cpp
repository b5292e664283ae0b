// tollmeter-cli: the application's figures in a terminal.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "DeviceLocale.h"
#include "TollmeterCli.h"

int main(int argc, char** argv) {
    // Has to precede any output. std::cout then buffers on its own, which is why the end flushes
    // it and tests its state.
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
    // A full disk may show only at this flush, so a successful run still ends with kExitFailure if
    // its output was lost.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "tollmeter-cli: cannot write the output\n";
        return tollmeter::cli::kExitFailure;
    }
    return status;
}
