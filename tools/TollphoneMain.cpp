// tollphone: the device tool, standing in for the phone itself.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/DeviceLocale.h"
#include "tools/Command.h"
#include "tools/Tollphone.h"

// Reports any standard exception from building or running the tool as a failure status, so it does
// not end the process abruptly.
int main(int argc, char** argv) {
    // Has to precede all stream output to have its defined effect.
    std::ios::sync_with_stdio(false);
    tollmeter::DeviceLocale::applyToProcess();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = tollmeter::tools::kExitFailure;
    try {
        tollmeter::tools::Tollphone tollphone;
        status = tollphone.run(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        status =
            tollmeter::tools::Command::fail(std::cerr, tollmeter::tools::kExitFailure,
                                            std::string("unexpected failure: ") + error.what());
    }
    // Buffered output may fail only when flushed, for example on a full disk. Checking afterwards
    // lets a write error override even a successful status.
    std::cout.flush();
    if (!std::cout) {
        return tollmeter::tools::Command::fail(std::cerr, tollmeter::tools::kExitFailure,
                                               "cannot write the output");
    }
    return status;
}
