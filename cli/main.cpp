/*
 * Entry point: prepares process memory and signal handling, keeps libcurl's global state alive for
 * the whole run, and returns RunCli's exit status.
 */
#include <iostream>

#include "cli/cli_app.h"
#include "core/process_memory.h"
#include "web/curl_transfer.h"

int main(int argc, char** argv) {
    lumora::KeepLargeBuffersMapped();
    lumora::BlockStopSignals();
    lumora::CurlGlobal curl;
    return lumora::RunCli(argc, argv, std::cout, std::cerr);
}
