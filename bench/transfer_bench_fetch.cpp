// transfer_bench_fetch URL FILE: one ZrNet::download into a file, as the player's downloads do
// (a write and a progress function). The child process of transfer_bench.
#include "ZrNet.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 2;
    ZR_Client::TransferCallbacks callbacks;
    callbacks.owner = out;
    callbacks.write = [](char* data, size_t size, size_t count, void* user) {
        auto* record = static_cast<ZR_Client::TransferCallbacks*>(user);
        return std::fwrite(data, size, count, static_cast<FILE*>(record->owner));
    };
    callbacks.progress = [](void*, double, double, double, double) { return 0; };
    const bool ok = ZR_Client::ZrNet::download(argv[1], &callbacks, 0, 0);
    if (!ok)
        std::fprintf(stderr, "%s\n", ZR_Client::ZrNet::lastError().c_str());
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
