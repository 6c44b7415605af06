// A stand-in for quavik-service, for the tests of the program's launcher: it takes the arguments
// the launcher gives ("--port 0 [--stock FILE]") and behaves as the stock value says.
//   no --stock        says it listens at 127.0.0.1:4321, logs one line, runs until ended
//   --stock fail      says why on its error output and ends with exit code 2
//   --stock silent    ends with exit code 0, saying nothing
//   --stock <other>   writes "stock=<other>" on its error output and ends with exit code 3
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const char* stock = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--stock") == 0) {
            stock = argv[i + 1];
        }
    }
    if (stock == nullptr) {
        std::printf("listening on http://127.0.0.1:4321\n");
        std::fflush(stdout);
        std::fprintf(stderr, "GET /num.php 200\n");
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (std::strcmp(stock, "fail") == 0) {
        std::fprintf(stderr,
                     "quavik-service: starting\nquavik-service: no good row in stock.csv\n");
        return 2;
    }
    if (std::strcmp(stock, "silent") == 0) {
        return 0;
    }
    std::fprintf(stderr, "stock=%s\n", stock);
    return 3;
}
